/*
 * Swaps file descriptor 2 for a temporary file and back, keeping a duplicate of the original in
 * saved_ meanwhile.
 */
#include "support/StderrCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace testing_support {

StderrCapture::StderrCapture() {
  // Flushed first, so text buffered for the real stderr does not end up in the capture.
  std::fflush(stderr);
  int file = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) throw std::runtime_error("cannot capture stderr");
  saved_ = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
}

StderrCapture::~StderrCapture() { restore(); }

void StderrCapture::restore() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  // -1 makes later calls, such as the destructor's after text(), do nothing.
  saved_ = -1;
}

std::string StderrCapture::text() {
  restore();
  return testing_support::readBytes(dir_ / "stderr");
}

}  // namespace testing_support
