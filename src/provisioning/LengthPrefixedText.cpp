/*
 * Builds the buffer behind get(): an empty input leaves it empty, so get() yields null.
 */
#include "provisioning/LengthPrefixedText.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/Windows1252.h"

static_assert(std::endian::native == std::endian::little, "the export takes UTF-16LE");

TLengthPrefixedText::TLengthPrefixedText(std::string_view utf8) {
  if (utf8.empty()) return;
  std::u16string text = platform::utf8ToUtf16(utf8);
  auto bytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
  // For "ab": 4 bytes, so 2 length units, then 'a', 'b' and a zero unit, 5 units in all.
  units_.resize(2 + text.size() + 1, u'\0');
  std::memcpy(units_.data(), &bytes, sizeof bytes);
  std::memcpy(units_.data() + 2, text.data(), bytes);
}
