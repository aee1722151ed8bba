#pragma once
// Wrapper of the support library's export `unzip`, which unpacks the archive
// entry named like the target's file name to the target path.
#include <cstdint>
#include <string>

// File name of the support library.
inline constexpr const char* kSupportLibraryFile = "libKorvato.so";

// Loads the support library from libraryFolder (when it holds the file), else
// through the system's library search; calls `unzip` with the three texts
// and returns its result, or 0 when the library or its export cannot be
// reached. A failed load, a missing export and the result -2 (archive not
// found) are reported through the system report channel; nothing blocks.
int32_t UnZip(const std::string& archive, const std::string& target, const std::string& extra,
              const std::string& libraryFolder);
