#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/UniqueFd.h"

namespace platform {
namespace {

bool writeVector(int fd, std::vector<iovec> parts) {
  iovec* next = parts.data();
  int count = static_cast<int>(parts.size());
  while (count > 0) {
    ssize_t n = ::writev(fd, next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto done = static_cast<size_t>(n);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

// A name beside the target that no other writer in this or another process uses.
std::string temporaryNameFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

}  // namespace

void writeFileAtomically(const std::string& path, std::initializer_list<std::string_view> parts,
                         const AtomicWriteOptions& options) {
  std::string tmp = temporaryNameFor(path);
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode));
  if (!fd) throw std::system_error(errno, std::generic_category(), path);

  std::vector<iovec> vectors;
  for (std::string_view part : parts)
    if (!part.empty()) vectors.push_back({const_cast<char*>(part.data()), part.size()});

  int err = 0;
  if (options.exactMode && ::fchmod(fd.get(), options.mode) != 0) err = errno;
  if (err == 0 && !writeVector(fd.get(), std::move(vectors))) err = errno;
  if (err == 0 && options.sync && ::fsync(fd.get()) != 0) err = errno;
  if (err == 0) {
    try {
      fd.closeOrThrow(tmp);
    } catch (const std::system_error& e) {
      err = e.code().value();
    }
  }
  if (err == 0) {
    if (options.replace) {
      if (::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    } else {
      if (::link(tmp.c_str(), path.c_str()) != 0) err = errno;
      ::unlink(tmp.c_str());
    }
  }
  if (err != 0) {
    fd.reset();
    ::unlink(tmp.c_str());
    throw std::system_error(err, std::generic_category(), path);
  }
}

}  // namespace platform
