/*
 * Compares and converts texts by letter case. equalsIgnoringCase decodes two-byte UTF-8 and folds
 * ASCII and Latin-1 capitals; the other helpers act on ASCII bytes and leave every other byte as
 * it is.
 */
#include "platform/TextCase.h"

#include <cstdint>

namespace platform {
namespace {

// Next code point of s at i, folded to lower case; bytes that do not start a
// valid two-byte sequence stand for themselves (marked so they never equal
// a decoded character).
uint32_t nextFolded(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  uint32_t cp;
  // Only lead bytes C2..DF followed by a continuation byte are decoded; longer sequences are
  // compared byte by byte, unfolded.
  if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
    cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
    i += 2;
  } else {
    // An undecoded high byte gets a bit that no decoded code point (at most 0x7FF) has, so a lone
    // 0xC9 byte never equals É (U+00C9).
    cp = b < 0x80 ? b : (0x100000u | b);
    i += 1;
  }
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  // 0xD7 is the multiplication sign, not a letter; É 0xC9 folds to é 0xE9.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  return cp;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (nextFolded(a, i) != nextFolded(b, j)) return false;
  // Both texts must run out together: "ab" against "abc" is false.
  return i == a.size() && j == b.size();
}

namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace platform
