#pragma once
// Whether a file is a program this machine can run the way it runs the
// current one: an ELF executable of the same class, byte order and machine.
#include <optional>
#include <string>

namespace platform {

// What makes `path` unlike the ELF executable at `reference` (in words for a
// log line), or nothing when it is of the same kind.
std::optional<std::string> executableFormatMismatch(const std::string& path, const std::string& reference);

}  // namespace platform
