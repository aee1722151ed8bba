/*
 * Converts UTF-8 to UTF-16 and stores it length-prefixed. Each well-formed sequence becomes one or
 * two units, and a byte that starts none is taken alone through the ANSI conversion.
 */
#include "web/LengthPrefixedText.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/Ansi.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the export takes UTF-16LE");

// Length of the well-formed UTF-8 sequence at `i` and its code point; 0 when
// the bytes there are not one (overlong forms and surrogates included).
size_t decodeOne(std::string_view s, size_t i, char32_t& point) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    point = c;
    return 1;
  }
  // Lead bytes C0, C1 and F5 and above start no valid sequence. For "é" (C3 A9): length 2, the
  // value is C3 & 1F = 03, then (03 << 6) | 29 = E9.
  size_t length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  if (length == 0 || i + length > s.size()) return 0;
  char32_t value = c & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  point = value;
  return length;
}

void appendUnit(std::u16string& out, char32_t point) {
  if (point < 0x10000) {
    out += static_cast<char16_t>(point);
  } else {
    // U+1F600 becomes F600 after the subtraction, giving D800 + 3D = D83D, then DC00 + 200 = DE00.
    point -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (point >> 10));
    out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
  }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t point = 0;
    size_t length = decodeOne(utf8, i, point);
    if (length == 0) {
      // Only one byte is consumed, and only the first code point of its conversion is used; U+FFFD
      // is used when that conversion decodes to nothing valid.
      std::string character = platform::ansiToUtf8(utf8.substr(i, 1));
      if (decodeOne(character, 0, point) == 0) point = 0xFFFD;
      length = 1;
    }
    appendUnit(out, point);
    i += length;
  }
  return out;
}

TLengthPrefixedText::TLengthPrefixedText(std::string_view utf8) {
  if (utf8.empty()) return;
  std::u16string text = utf8ToUtf16(utf8);
  auto bytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
  // Layout: two units holding the 32-bit byte count (little-endian, as asserted), the text, then
  // one zero unit. For "é" this is count 2, then 00E9, then 0. Empty input leaves `units_` empty.
  units_.resize(2 + text.size() + 1, u'\0');
  std::memcpy(units_.data(), &bytes, sizeof bytes);
  std::memcpy(units_.data() + 2, text.data(), bytes);
}
