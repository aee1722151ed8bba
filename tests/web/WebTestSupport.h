#pragma once
// Helpers of the web tests: stderr capture (the report channel writes
// there), environment variables set for one test, the service log in a
// temporary folder.
#include <optional>
#include <string>

#include "config/ULog.h"
#include "support/TempDir.h"

namespace web_test {

// Redirects file descriptor 2 into a temporary file until text() or the end.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Ends the capture and returns what was written.
  std::string text();

 private:
  void restore();
  testing_support::TempDir dir_;
  int saved_ = -1;
};

// Sets (or, with nullopt, removes) a variable; the old state comes back at the end.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A service log in a temporary folder installed as the process log, so that
// writeLog reaches a real log file; removed at the end.
class ScopedServiceLog {
 public:
  ScopedServiceLog();
  ~ScopedServiceLog();
  ScopedServiceLog(const ScopedServiceLog&) = delete;
  ScopedServiceLog& operator=(const ScopedServiceLog&) = delete;
  // The log's content; empty when nothing was written.
  std::string content() const;

 private:
  testing_support::TempDir dir_;
  TLog log_{dir_ / "Logs/zurivezazoro.txt", 1000000};
};

// How many times `needle` occurs in `text`.
size_t occurrences(const std::string& text, const std::string& needle);

}  // namespace web_test
