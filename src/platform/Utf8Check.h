#pragma once
// Strict UTF-8 validation: what systemd and the support library's UTF-16
// texts require of a path.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// True for well-formed UTF-8 only: no stray continuation bytes, no overlong
// forms, no UTF-16 surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// The offset of the first byte that is not part of well-formed UTF-8, or
// text.size() when the whole text is well-formed.
size_t invalidUtf8Offset(std::string_view text);

// The code point of the well-formed UTF-8 sequence of two bytes or more at
// p (no overlong form, no surrogate, at most U+10FFFF) and its length; 0
// when there is none.
size_t decodeUtf8(const char* p, size_t left, char32_t& codePoint);

// Appends the UTF-8 bytes of one code point (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform
