/*
 * Strict UTF-8 checking and encoding. invalidUtf8Offset walks the text, takes bytes below 0x80 one
 * at a time and hands every other byte to decodeUtf8, which accepts only a well-formed multi-byte
 * sequence. isValidUtf8 is that scan reaching the end. appendUtf8 goes the other way and writes
 * one code point as one to four bytes.
 */
#include "platform/Utf8Check.h"

namespace platform {

size_t decodeUtf8(const char* p, size_t left, char32_t& codePoint) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
  // A lead byte below 0xC2 gives 0. That covers ASCII, continuation bytes, and C0/C1, which could
  // only start overlong two-byte forms. A lead byte from 0xF5 up would exceed U+10FFFF.
  size_t len = byte(0) < 0xC2 ? 0 : byte(0) < 0xE0 ? 2 : byte(0) < 0xF0 ? 3 : byte(0) < 0xF5 ? 4 : 0;
  if (len == 0 || len > left) return 0;
  char32_t cp = byte(0) & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // This rejects overlong forms that got past the lead-byte test. For example, E0 80 80 decodes to
  // 0, which is below 0x800, so it is refused.
  if (cp < smallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  codePoint = cp;
  return len;
}

size_t invalidUtf8Offset(std::string_view text) {
  char32_t ignored;
  for (size_t i = 0; i < text.size();) {
    size_t len = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : decodeUtf8(text.data() + i, text.size() - i, ignored);
    if (len == 0) return i;
    i += len;
  }
  return text.size();
}

bool isValidUtf8(std::string_view text) { return invalidUtf8Offset(text) == text.size(); }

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

}  // namespace platform
