#pragma once
// The built service executable copied into a folder of its own (with its
// Logs/ folder), run from there the way an installation runs it.
//
// A test supplies what the service reads beside the executable through
// writeFile / writeConfig (config.xml) or provideStartableConfiguration
// (DemoDatabase.h: config.xml plus a database the service can start on).
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace e2e {

inline constexpr std::chrono::seconds kTimeout{30};

struct RunResult {
  int exitCode = -1;  // -1: still running at the time-out (then killed)
  std::string out, err;
  long peakResidentKb = -1;  // the process's peak resident size
};

class ServiceFolder {
 public:
  // `name`: the folder's name inside a fresh temporary folder; `withLogs`:
  // whether the Logs/ folder exists.
  explicit ServiceFolder(const std::string& name = "Korvato", bool withLogs = true);

  // Path of a file in the folder (the folder itself, with '/', for "").
  std::string path(const std::string& relative = "") const { return folder_ + relative; }
  std::string exe() const { return path("zurivezazoro"); }
  // The unit folder every run of this folder installs into.
  std::string unitFolder() const { return root_ / "units/"; }

  void writeFile(const std::string& relative, const std::string& bytes) const;
  // config.xml with the connection data and the debug switch.
  void writeConfig(const std::string& servidor, const std::string& banco) const;

  // Raw bytes of Logs/zurivezazoro.txt ("" when there is none).
  std::string logBytes() const;
  // Its messages, newest first, without timestamps, in UTF-8.
  std::vector<std::string> logMessages() const;

  // Runs the executable with these arguments to its end; several runs may
  // go on at once.
  RunResult run(const std::vector<std::string>& args = {},
                const std::map<std::string, std::string>& env = {}) const;
  // The same with stdout going to `stdoutPath` (/dev/full, /dev/null; the
  // result's out stays empty), killed after `timeout`.
  RunResult runTo(const std::string& stdoutPath, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {},
                  std::chrono::seconds timeout = kTimeout) const;
  // Starts it and leaves it running; its stderr goes to errPath().
  std::unique_ptr<testing_support::ChildProcess> start(const std::vector<std::string>& args = {},
                                                       const std::map<std::string, std::string>& env = {}) const;
  // What the process start() started last has written to stderr.
  std::string err() const;
  // The file that receives it, emptied at each start; run() gives each run
  // files of its own instead.
  std::string errPath() const;

 private:
  testing_support::ChildOptions options(const std::map<std::string, std::string>& env) const;

  testing_support::TempDir root_;
  std::string folder_;
};

// Log bytes with every line's timestamp ("dd/mm/yyyy hh:nn:ss" and its TAB
// in the C locale the runs use) replaced by "TS\t".
std::string maskTimestamps(const std::string& logBytes);

}  // namespace e2e
