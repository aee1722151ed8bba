/*
 * Converts a length-prefixed UTF-16 string into UTF-8; the string's byte count sits in the four
 * bytes before its first unit. Surrogate pairs combine into one code point, and any unpaired
 * surrogate becomes U+FFFD.
 */
#include "Utf16Path.h"

#include <cstdint>
#include <cstring>

namespace korvato {
namespace {

void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

std::string utf8FromLengthPrefixed(const char16_t* text) {
  if (!text) return {};
  uint32_t bytes = 0;
  // The prefix counts bytes, so an odd count drops the last byte; memcpy reads the prefix without
  // assuming any alignment.
  std::memcpy(&bytes, text - 2, sizeof bytes);
  size_t units = bytes / sizeof(char16_t);
  std::string out;
  out.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four
      // UTF-8 bytes.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace korvato
