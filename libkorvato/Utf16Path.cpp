/*
 * Converts a length-prefixed UTF-16 text to UTF-8, joining surrogate pairs and turning an unpaired
 * surrogate into U+FFFD.
 */
#include "Utf16Path.h"

#include <cstdint>
#include <cstring>

#include "platform/Utf8Check.h"

namespace korvato {

std::string utf8FromLengthPrefixed(const char16_t* text) {
  if (!text) return {};
  uint32_t bytes = 0;
  // The byte count sits in the two code units before the first one; an odd count drops the last
  // byte.
  std::memcpy(&bytes, text - 2, sizeof bytes);
  size_t units = bytes / sizeof(char16_t);
  std::string out;
  out.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      platform::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      platform::appendUtf8(out, 0xFFFD);
    } else {
      platform::appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace korvato
