/*
 * Starts other programs in two ways: runAndWait uses posix_spawnp with attributes that clear the
 * signal mask and reset every signal to its default, then waits for the child. startDetached forks
 * twice so the program ends up in its own session, not a child of this process. Its grandchild
 * resets signals itself, moves the standard descriptors to /dev/null and closes all others before
 * exec. The argument pointers are prepared before any fork, because the forked code may only make
 * async-signal-safe calls.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace platform {
namespace {

// The pointers point into argv's strings and are valid only while argv lives unchanged; the
// trailing nullptr ends the list for exec.
std::vector<char*> pointersTo(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attr_);
    // With SETSIGDEF over the full set the child gets every signal's default action, and with
    // SETSIGMASK the empty mask.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    ::posix_spawnattr_setsigdefault(&attr_, &all);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Only async-signal-safe calls from here on: the caller may have threads.
[[noreturn]] void execDetached(char* const* argv, int maxFd) {
  resetSignalsForExec();
  // When /dev/null cannot be opened, the inherited standard descriptors stay as they are.
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  // Where close_range fails, each descriptor from 3 up to the soft limit is closed one by one; the
  // /dev/null descriptor itself is among those closed.
  if (::close_range(3, ~0U, 0) != 0)
    for (int fd = 3; fd < maxFd; ++fd) ::close(fd);
  ::chdir("/");
  ::execve(argv[0], argv, environ);
  ::_exit(127);
}

}  // namespace

void resetSignalsForExec() noexcept {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);  // fails harmlessly for KILL/STOP and gaps
}

int runAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("runAndWait: no program named");
  auto args = pointersTo(argv);
  SpawnAttributes attr;
  pid_t pid = 0;
  // posix_spawnp answers its error instead of setting errno.
  if (int error = ::posix_spawnp(&pid, args[0], nullptr, attr.get(), args.data(), environ))
    throw std::system_error(error, std::generic_category(), "cannot start " + argv[0]);
  int status = 0;
  // Only EINTR is retried; any other waitpid error throws.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot wait for " + argv[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool startDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  auto args = pointersTo(argv);  // prepared before fork: the child must not allocate
  // The soft descriptor limit bounds the fallback close loop; 1024 when it is unknown or
  // unlimited.
  rlimit limit{};
  int maxFd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                  ? static_cast<int>(limit.rlim_cur)
                  : 1024;
  pid_t child = ::fork();
  if (child < 0) return false;
  // The intermediate child exits right after the second fork, so the grandchild is reparented and
  // never becomes this process's child.
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) execDetached(args.data(), maxFd);
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  // Reaping the intermediate child leaves no zombie; its status is ignored, so the answer is true
  // even when the second fork failed.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace platform
