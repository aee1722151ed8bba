#pragma once
// Unpacks one entry of a zip archive (libzip) to a file.
#include <cstdint>
#include <string>

namespace korvato {

// Results of the export `unzip`.
enum ExtractResult : int32_t {
  kExtracted = 0,
  kBadArguments = -1,
  kArchiveMissing = -2,
  kArchiveUnreadable = -3,  // not a zip archive, or unreadable
  kEntryMissing = -4,
  kTargetExists = -5,       // an existing target is never replaced
  kWriteFailed = -6,
  kEntryTooLarge = -7,
  kInternalError = -9,
};

// Writes the entry whose file name (directory part ignored) is entryName to
// target. The content is written to a temporary file beside the target and
// then linked into place, so the target appears whole or not at all.
ExtractResult extractEntry(const std::string& archive, const std::string& entryName, const std::string& target);

}  // namespace korvato
