#pragma once
// Opening files that must be regular files. The open itself never blocks:
// a FIFO, device or folder at the name is refused at once instead of
// holding the caller until some other process opens the other end.
#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/UniqueFd.h"

namespace platform {

// Something other than a regular file stands at the name, or a file is
// larger than its reader accepts.
class NotARegularFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class FileTooLargeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RegularOpen {
  bool followLinks = true;  // false: a symbolic link at the name is refused
};

// Opens a regular file for reading. Throws std::system_error when it cannot
// be opened, NotARegularFileError for anything but a regular file.
UniqueFd openRegularForReading(const std::string& path, RegularOpen how = {});

// Creates or truncates a regular file for writing (mode 0644 when created),
// never through a symbolic link. Throws like openRegularForReading.
UniqueFd openRegularForWriting(const std::string& path);

// The whole content of a regular file of at most maxBytes bytes; a bigger
// file throws FileTooLargeError without being read further.
std::string readRegularFile(const std::string& path, size_t maxBytes, RegularOpen how = {});

}  // namespace platform
