#pragma once
// Runs a piece of a test in a forked child process, so that a runaway
// operation (a hang, a memory bomb) can be measured and stopped without
// taking the test process with it.
#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

struct ChildOutcome {
  bool ended = false;  // the child ended within the time-out (else it was killed)
  // What the function returned, or "exception: " + its text; else why there
  // is no result: "killed by signal N", "exited with status N without a
  // report", "still running after N s: killed".
  std::string result;
  long peakGrowthKb = -1;  // how far the child's peak resident size rose while it ran (-1: no report)
};

// Forks; the child resets its peak resident size (/proc/self/clear_refs),
// runs fn, and reports its result and the peak's growth through a pipe,
// which is read while the child runs (a result of any size gets through).
ChildOutcome runInChild(const std::function<std::string()>& fn, std::chrono::seconds timeout);

}  // namespace testing_support
