#pragma once
// Stderr captured for a while (the report channel writes there).
#include <string>

#include "support/TempDir.h"

namespace testing_support {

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

}  // namespace testing_support
