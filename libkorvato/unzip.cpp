// The export of libKorvato.so.
//
//   int32_t unzip(const char16_t* archive, const char16_t* target, const char16_t* extra)
//
// Each text is UTF-16LE preceded by its length in bytes (32 bits), the pointer
// at the first code unit, null for an empty text. Unpacks the archive's entry
// whose file name is the target's file name to the target path. `extra` is
// accepted and not used. Results: 0 done, -2 archive not found, other negative
// values for other failures (see ZipExtract.h).
#include <cstdint>
#include <string>

#include "Utf16Path.h"
#include "ZipExtract.h"

extern "C" __attribute__((visibility("default"))) int32_t unzip(const char16_t* archive, const char16_t* target,
                                                                  const char16_t* /*extra*/) noexcept {
  try {
    std::string archivePath = korvato::utf8FromLengthPrefixed(archive);
    std::string targetPath = korvato::utf8FromLengthPrefixed(target);
    std::string entryName = targetPath.substr(targetPath.rfind('/') + 1);
    return korvato::extractEntry(archivePath, entryName, targetPath);
  } catch (...) {
    return korvato::kInternalError;
  }
}
