#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

int flockRetryingOnSignals(int fd, int operation) {
  int r;
  do r = ::flock(fd, operation);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// What a waiting thread and the caller share: the caller may give up before
// the lock comes, and the thread must then let go of it at once.
struct Wait {
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;
  int error = 0;
  bool abandoned = false;
};

// Waiting threads whose caller gave up. While one still waits, the holder is
// taken for stuck: later callers do not wait (nor start another thread),
// they are told at once.
std::atomic<int> abandonedWaits{0};

// flock has no time limit of its own: a blocking flock in a thread of its
// own, on a second descriptor of the same open folder (so the lock it gets
// is the caller's), is the wait the kernel ends as soon as the holder lets
// go; the caller waits for that thread at most `wait`.
LockResult waitForLock(int folderFd, std::chrono::milliseconds wait) {
  UniqueFd second(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!second) return {false, std::string("cannot wait for the lock: ") + std::strerror(errno)};
  auto shared = std::make_shared<Wait>();
  try {
    std::thread([shared, fd = std::move(second)]() mutable {
      int error = flockRetryingOnSignals(fd.get(), LOCK_EX);
      std::lock_guard lock(shared->mutex);
      shared->finished = true;
      shared->error = error;
      if (shared->abandoned) {
        if (error == 0) ::flock(fd.get(), LOCK_UN);
        --abandonedWaits;
      }
      shared->changed.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return {false, std::string("cannot wait for the lock: ") + e.what()};
  }
  std::unique_lock lock(shared->mutex);
  if (shared->changed.wait_for(lock, wait, [&] { return shared->finished; })) {
    if (shared->error == 0) return {true, {}};
    return {false, std::string("cannot be locked: ") + std::strerror(shared->error)};
  }
  shared->abandoned = true;
  ++abandonedWaits;
  return {false, "lock not obtained within " + std::to_string(wait.count()) + " ms"};
}

}  // namespace

UniqueFd openFolder(const std::string& path, const std::string& what) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd && errno == EACCES) fd.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) throw std::system_error(errno, std::generic_category(), what);
  return fd;
}

LockResult lockFolder(int folderFd, std::chrono::milliseconds wait) {
  int error = flockRetryingOnSignals(folderFd, LOCK_EX | LOCK_NB);
  if (error == 0) return {true, {}};
  if (error == EWOULDBLOCK) {
    if (abandonedWaits > 0) return {false, "lock held elsewhere, and an earlier wait for it has not ended"};
    return waitForLock(folderFd, wait);
  }
  return {false, std::string("cannot be locked: ") + std::strerror(error)};
}

}  // namespace platform
