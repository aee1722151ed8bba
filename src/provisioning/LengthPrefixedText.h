#pragma once
// A text in the form the support library's export takes: UTF-16LE code units
// preceded by their length in bytes as a 32-bit integer and followed by a zero
// unit; the pointer handed over points at the first code unit. An empty text
// is handed over as a null pointer.
#include <string_view>
#include <vector>

class TLengthPrefixedText {
 public:
  // From UTF-8; bytes that are not UTF-8 are read as Windows-1252.
  explicit TLengthPrefixedText(std::string_view utf8);

  const char16_t* get() const { return units_.empty() ? nullptr : units_.data() + 2; }

 private:
  std::vector<char16_t> units_;  // two units of length, the text, a zero unit
};
