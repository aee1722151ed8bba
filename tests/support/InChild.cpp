/*
 * Runs a function in a forked child and collects a report of the form "<peak growth in
 * kB>\n<result>" through a close-on-exec pipe. The child resets its peak resident size, reads
 * VmHWM before and after the call, writes the report and leaves with _exit. The parent reads the
 * pipe until end of file or the deadline. It then reaps the child in the time left, killing it
 * with SIGKILL when either step runs out, and turns the wait status and the report into a
 * ChildOutcome.
 */
#include "support/InChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "platform/UniqueFd.h"
#include "support/ChildProcess.h"

namespace testing_support {
namespace {

// Returns the number after `field` on the first /proc/self/status line that begins with it: for
// "VmHWM:\t  2048 kB", stol skips the blanks and stops at " kB", giving 2048. Returns -1 when no
// line matches.
long statusFieldKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

// Appends what the pipe delivers until its end (true) or the deadline (false).
bool readUntilEnd(int fd, std::chrono::steady_clock::time_point deadline, std::string& out) {
  char buffer[65536];
  for (;;) {
    // Rounded up, so a deadline less than a millisecond away still gives poll 1 ms instead of
    // ending the wait early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    if (ready == 0) return false;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("read: ") + std::strerror(errno));
    // read gives 0 only when no write end is open any more: the parent closed its own, so the
    // child has ended or closed its copy.
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& fn, std::chrono::seconds timeout) {
  int fds[2];
  // Close-on-exec: a program the function starts must not hold the pipe
  // open after the child has ended.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  // Child side: it reports only through the pipe and leaves with _exit, so the test process's
  // handlers and buffers are not run a second time.
  if (pid == 0) {
    ::close(fds[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := current
    // Taken after the reset, so the later difference counts only what fn adds.
    long start = statusFieldKb("VmHWM:");
    std::string result;
    try {
      result = fn();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    } catch (...) {
      result = "exception: (unknown)";
    }
    // A peak going from 2048 to 10240 kB with result "ok" gives "8192\nok". The result may hold
    // newlines, since the parent splits only at the first one.
    std::string report = std::to_string(statusFieldKb("VmHWM:") - start) + "\n" + result;
    for (size_t at = 0; at < report.size();) {
      ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      // A failed write ends the loop quietly; the parent then sees a short report or none.
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // Owns the read end, so it is closed on every return and throw.
  platform::UniqueFd reader(fds[0]);
  ChildOutcome outcome;
  // The report is read while the child runs: a report larger than the
  // pipe holds would otherwise block the child until the time-out.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string report;
  int status = 0;
  bool reportEnded = false;
  try {
    reportEnded = readUntilEnd(reader.get(), deadline, report);
  } catch (...) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // The child is killed and reaped before rethrowing, so it neither keeps running nor stays a
    // zombie.
    throw;
  }
  // The wait is skipped when the pipe did not end. Otherwise the waitpid check runs under
  // waitUntil with whatever time is left before the same deadline.
  outcome.ended = reportEnded && waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                           std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline - std::chrono::steady_clock::now()));
  if (!outcome.ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // The status from the kill is dropped; the result names the time-out instead.
    outcome.result = "still running after " + std::to_string(timeout.count()) + " s: killed";
    return outcome;
  }
  size_t newline = report.find('\n');
  // Death by a signal wins even when a complete report arrived.
  if (WIFSIGNALED(status)) {
    outcome.result = "killed by signal " + std::to_string(WTERMSIG(status));
  } else if (newline == std::string::npos) {
    outcome.result = "exited with status " + std::to_string(WEXITSTATUS(status)) + " without a report";
  } else {
    // The first report line is the kB difference; everything after the first newline is fn's
    // result.
    outcome.peakGrowthKb = std::stol(report.substr(0, newline));
    outcome.result = report.substr(newline + 1);
  }
  return outcome;
}

}  // namespace testing_support
