/*
 * Starts a test's child program with posix_spawn and ends it. The constructor derives the child's
 * environment from this process's own: unsetEnv removed, then setEnv applied. It points stdin at
 * /dev/null and stdout and stderr at the option files, and resets signal mask and dispositions.
 * waitExit polls wait4 through waitUntil and records the status and peak memory once the child is
 * reaped. reaped_ then keeps signal() and the destructor away from a pid the system may have
 * reused.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

// A std::map collects the variables, so a later duplicate name in environ replaces an earlier one,
// the output is sorted by name, and entries without '=' are dropped. Removal runs before setting,
// so a name in both lists ends up set.
std::vector<std::string> childEnvironment(const ChildOptions& options) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& name : options.unsetEnv) vars.erase(name);
  for (const auto& [name, value] : options.setEnv) vars[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// Points into the strings' own buffers, ending in the terminating null that posix_spawn needs. The
// strings must stay alive and unchanged until the spawn returns.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  // A copy, because pointers() needs writable strings and argv is const.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = childEnvironment(options);
  auto argp = pointers(args);
  auto envp = pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Without this, the child would inherit the calling thread's blocked signals, such as the
  // control signals the service tests block. So it starts with an empty mask and every signal at
  // its default action.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // posix_spawn takes argv[0] as a path, with no PATH search, and returns an error number instead
  // of setting errno, hence strerror(err).
  int err = ::posix_spawn(&pid_, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(err));
}

ChildProcess::~ChildProcess() {
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void ChildProcess::signal(int sig) const {
  if (!reaped_) ::kill(pid_, sig);
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
  // Once reaped, the pid is no longer this process's child, so nothing is waited for.
  if (reaped_) return std::nullopt;
  std::optional<int> result;
  waitUntil(
      [&] {
        int status = 0;
        struct rusage usage {};
        pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
        // wait4 with WNOHANG answers 0 while the child still runs and -1 on error; both keep
        // polling until the time-out.
        if (r != pid_) return false;
        reaped_ = true;
        peakResidentKb_ = usage.ru_maxrss;
        // A death by signal becomes 128 plus its number; for example, SIGKILL (9) gives 137.
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeout);
  return result;
}

// done is asked before the deadline is checked, so it runs at least once even with a zero
// time-out.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testing_support
