#pragma once
// Texts as the export receives them: UTF-16LE code units preceded by their
// length in bytes (32 bits), the pointer at the first unit; null for empty.
#include <string>

namespace korvato {

// The text as UTF-8; lone surrogates become U+FFFD.
std::string utf8FromLengthPrefixed(const char16_t* text);

}  // namespace korvato
