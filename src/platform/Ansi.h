#pragma once
// Conversion between the program's UTF-8 texts and Windows-1252, the
// "ANSI" code page of the files and form values the system writes.
#include <string>
#include <string_view>

namespace platform {

// Characters Windows-1252 cannot hold become '?'. Bytes that are not valid
// UTF-8 are taken to be Windows-1252 already and pass unchanged.
std::string utf8ToAnsi(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);
// UTF-16 code units; bytes that are not UTF-8 are read as Windows-1252,
// its five undefined bytes as U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);

}  // namespace platform
