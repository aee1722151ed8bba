#pragma once
// Output that must not be lost without a word: the results of the operator
// commands. Every write to the standard output is checked, and a failure
// (a full disk, a closed pipe, /dev/full) throws with the system's reason.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace platform {

// The standard output could not take the bytes; what() gives the reason
// ("the standard output cannot be written: No space left on device").
class OutputLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes all of `text` to the standard output (file descriptor 1).
void writeStandardOutput(std::string_view text);

// A result held in an unnamed temporary file (O_TMPFILE, gone with the
// process) until it may be shown: its size never weighs on memory.
class OutputSpool {
 public:
  // The file is made in `folder`; throws std::system_error when it cannot be.
  explicit OutputSpool(const std::string& folder);
  OutputSpool(const OutputSpool&) = delete;
  OutputSpool& operator=(const OutputSpool&) = delete;

  void append(std::string_view text);
  // Copies everything appended to the standard output (OutputLost when it
  // cannot take it; std::system_error when the spool cannot be read).
  void copyToStandardOutput();

 private:
  void flush();

  std::string folder_;
  UniqueFd fd_;
  std::string buffer_;
};

}  // namespace platform
