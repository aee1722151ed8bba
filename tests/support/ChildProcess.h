#pragma once
// A program started by a test, with its stdout and stderr in files, ended
// (SIGKILL) and reaped when the object goes out of scope if it still runs.
// Every wait has a hard time-out.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildOptions {
  // Variables set (or replaced) in the child's environment.
  std::map<std::string, std::string> setEnv;
  // Variables removed from it.
  std::vector<std::string> unsetEnv;
  std::string stdoutPath = "/dev/null";
  std::string stderrPath = "/dev/null";
};

class ChildProcess {
 public:
  // Starts argv[0] (a path) with the default signal mask; throws
  // std::runtime_error when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int sig) const;
  // Waits for the end: the exit code, or 128 + the signal that ended it;
  // nothing when it still ran at the time-out.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);
  // The child's peak resident size in KiB (the kernel's account, taken when
  // waitExit reaped it); -1 before.
  long peakResidentKb() const { return peakResidentKb_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  long peakResidentKb_ = -1;
};

// Polls `done` every 10 ms until it answers true or the time-out passes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace testing_support
