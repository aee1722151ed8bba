#pragma once
// Running a program that must answer within a time limit, in a clean
// environment, optionally as another account: the way a staged executable
// is tried before it may replace the running one.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/AccountSwitch.h"

namespace platform {

struct BoundedRunOptions {
  std::chrono::milliseconds timeLimit{10000};
  // The account the program runs as (a root caller only); none: the caller's.
  std::optional<Account> account;
  std::string workingFolder = "/";
  size_t outputLimit = 4096;  // bytes of stdout kept
};

struct BoundedRunResult {
  bool started = false;   // false: it could not be started (errorText says why)
  bool timedOut = false;  // killed (with its whole process group) at the time limit
  int exitStatus = -1;    // when it exited
  int signal = 0;         // when a signal ended it
  std::string output;     // its stdout, up to the limit
  std::string errorText;
};

// Runs argv[0] (a path) with the arguments, stdin and stderr on /dev/null,
// the environment reduced to PATH=/usr/bin:/bin, in a process group of its
// own, and waits for it at most the time limit.
BoundedRunResult runBounded(const std::vector<std::string>& argv, const BoundedRunOptions& options = {});

}  // namespace platform
