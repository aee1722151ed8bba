/*
 * Runs a program in a forked child whose stdout goes into a pipe, while a second close-on-exec
 * pipe carries back the errno of any step that fails before the exec. The parent reads that report
 * first, then drains stdout until end of file or the deadline, then polls waitpid until the same
 * deadline. On a timeout it kills the child's whole process group and reaps it; after a normal end
 * it still kills whatever the group left running.
 */
#include "platform/BoundedRun.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Process.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(char* const* argv, char* const* env, int out, int report,
                            const BoundedRunOptions& options) {
  // The errno goes over the report pipe as a full int, which is how the parent tells a failed
  // start from a successful exec.
  auto fail = [&](int err) {
    (void)!::write(report, &err, sizeof err);
    ::_exit(127);
  };
  ::setpgid(0, 0);
  resetSignalsForExec();
  int null = ::open("/dev/null", O_RDWR);
  if (null < 0) fail(errno);
  ::dup2(null, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  // Supplementary groups and the group ids go first: once the user ids are dropped, the process
  // could no longer change them.
  if (options.account) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(options.account->gid, options.account->gid, options.account->gid) != 0 ||
        ::setresuid(options.account->uid, options.account->uid, options.account->uid) != 0)
      fail(errno);
  }
  // This runs after the account switch, so the new account must be able to enter the working
  // folder.
  if (::chdir(options.workingFolder.c_str()) != 0) fail(errno);
  ::execve(argv[0], argv, env);
  fail(errno);
  ::_exit(127);
}

}  // namespace

// An empty argv gives the default result: not started, with an empty errorText.
BoundedRunResult runBounded(const std::vector<std::string>& argv, const BoundedRunOptions& options) {
  BoundedRunResult result;
  if (argv.empty()) return result;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The environment is built before fork, so the child does not have to allocate.
  char path[] = "PATH=/usr/bin:/bin";
  char* env[] = {path, nullptr};

  // Both pipes are close-on-exec: a successful exec closes the child's report end, which the
  // parent reads as end of file; dup2 onto stdout clears the flag on that copy.
  int outPipe[2], reportPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    result.errorText = std::strerror(errno);
    return result;
  }
  UniqueFd outRead(outPipe[0]), outWrite(outPipe[1]);
  if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
    result.errorText = std::strerror(errno);
    return result;
  }
  UniqueFd reportRead(reportPipe[0]), reportWrite(reportPipe[1]);

  pid_t pid = ::fork();
  if (pid < 0) {
    result.errorText = std::strerror(errno);
    return result;
  }
  if (pid == 0) execChild(args.data(), env, outWrite.get(), reportWrite.get(), options);
  ::setpgid(pid, pid);  // as the child does: whichever runs first
  // The parent's write ends must close, or its reads would never see end of file.
  outWrite.reset();
  reportWrite.reset();

  int execError = 0;
  // The read blocks until the child either writes an errno (a full int, so not started) or closes
  // the pipe by exec'ing (0 bytes, so started).
  result.started = ::read(reportRead.get(), &execError, sizeof execError) != sizeof execError;
  if (!result.started) result.errorText = std::strerror(execError);

  auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
  char buffer[4096];
  for (bool open = true; open;) {
    // Truncated to whole milliseconds, so 0.7 ms left reads as 0 and counts as a timeout.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd p{outRead.get(), POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t n = ::read(outRead.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Past the limit, reads go on so the child never blocks on a full pipe; with 4000 of 4096
    // bytes kept, a 500-byte read appends only 96.
    if (n <= 0) open = false;
    else if (result.output.size() < options.outputLimit)
      result.output.append(buffer, std::min(static_cast<size_t>(n), options.outputLimit - result.output.size()));
  }
  int status = 0;
  if (!result.timedOut) {
    // Its stdout is closed; it must still end within the limit.
    for (;;) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timedOut = true;
        break;
      }
      ::usleep(10000);
    }
  }
  // The child is signalled directly as well as through its group, then reaped, and the result
  // carries no exit status.
  if (result.timedOut) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
  }
  ::kill(-pid, SIGKILL);  // anything it left running in its group
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace platform
