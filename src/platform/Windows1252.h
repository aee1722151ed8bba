#pragma once
// Conversion between the program's UTF-8 texts and Windows-1252, the
// "ANSI" code page of the files and form values the system writes.
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Whether every byte is below 0x80: such a text is valid UTF-8 and the same
// bytes in Windows-1252, so it needs no conversion either way.
bool isAscii(std::string_view text);

// Characters Windows-1252 cannot hold become '?'. Bytes that are not valid
// UTF-8 are taken to be Windows-1252 already and pass unchanged.
std::string utf8ToAnsi(std::string_view utf8);
// UTF-16 code units; bytes that are not UTF-8 are read as Windows-1252,
// its five undefined bytes as U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);

// Exact conversions for the database's texts. Every byte has a character:
// the five bytes Windows-1252 leaves undefined read as the control
// characters of the same number, as Windows itself reads them.
std::string windows1252ToUtf8(std::string_view bytes);
// The same conversion into `out`, replacing what it held and keeping its
// room: a reader converting many texts in turn allocates only when a text
// outgrows the last. `bytes` must not be part of `out`.
void windows1252ToUtf8(std::string_view bytes, std::string& out);
// Only valid UTF-8 made of characters the code page defines is written:
// throws NotUtf8 at the first byte that is not part of valid UTF-8, and
// NotInWindows1252 at the first character the code page cannot hold (the
// five undefined ones included), so no text reaches the database as
// something else than what the program holds.
std::string utf8ToWindows1252(std::string_view utf8);

class NotInWindows1252 : public std::runtime_error {
 public:
  NotInWindows1252(std::string character, char32_t codePoint);
  const std::string& character() const { return character_; }  // its UTF-8 bytes
  char32_t codePoint() const { return codePoint_; }
  // "U+0142"
  std::string codePointText() const;

 private:
  std::string character_;
  char32_t codePoint_;
};

class NotUtf8 : public std::runtime_error {
 public:
  NotUtf8(size_t offset, unsigned char byte);
  size_t offset() const { return offset_; }
  unsigned char byte() const { return byte_; }
  // "byte 0xE9 at offset 3"
  std::string where() const;

 private:
  size_t offset_;
  unsigned char byte_;
};

// Throws NotUtf8 at the first byte of `text` that is not part of valid UTF-8.
void requireUtf8(std::string_view text);

// Valid UTF-8 stays as it is; every byte that is not part of valid UTF-8 is
// read as Windows-1252 (texts whose parts come from both worlds, such as a
// server message quoting a Windows-1252 value).
std::string utf8OrWindows1252(std::string_view text);

}  // namespace platform
