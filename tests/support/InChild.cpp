#include "support/InChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "support/ChildProcess.h"

namespace testing_support {
namespace {

long statusFieldKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& fn, std::chrono::seconds timeout) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(fds[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := current
    long start = statusFieldKb("VmHWM:");
    std::string result;
    try {
      result = fn();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    } catch (...) {
      result = "exception: (unknown)";
    }
    std::string report = std::to_string(statusFieldKb("VmHWM:") - start) + "\n" + result;
    for (size_t at = 0; at < report.size();) {
      ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildOutcome outcome;
  int status = 0;
  outcome.ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout);
  if (!outcome.ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  std::string report;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  size_t newline = report.find('\n');
  if (outcome.ended && newline != std::string::npos) {
    outcome.peakGrowthKb = std::stol(report.substr(0, newline));
    outcome.result = report.substr(newline + 1);
  }
  return outcome;
}

}  // namespace testing_support
