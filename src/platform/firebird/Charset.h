#pragma once
// The connection character set, and the conversion of texts between the
// program's UTF-8 and the bytes exchanged on the connection.
//
// WIN1252 (the default): the server sends and expects Windows-1252 bytes,
// both for columns of a character set of their own (it transliterates them)
// and for columns of charset NONE, which hold the bytes the laboratory's
// other programs write: Windows-1252 too. Those texts are converted here;
// OCTETS columns and binary blobs are bytes and pass unchanged.
// UTF8: the server speaks the program's own encoding; nothing is converted.
// Other sets (NONE among them, which would hand the program the stored bytes
// of every column unconverted) are refused.
#include <string>
#include <string_view>

namespace platform::firebird {

// Firebird's character set numbers, as message metadata gives them.
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetWin1252 = 53;

class Charset {
 public:
  // The set of that lc_ctype name (any letter case); platform::firebird::Error for a set
  // this layer cannot convert.
  static Charset named(std::string_view name);
  static Charset windows1252() { return Charset("WIN1252", kCharsetWin1252); }

  const std::string& name() const { return name_; }
  unsigned id() const { return id_; }
  bool converts() const { return id_ == kCharsetWin1252; }
  // Whether the text of a column or parameter described with that character
  // set travels in the connection's code page (and is converted).
  bool convertsColumn(unsigned columnCharset) const {
    return converts() && (columnCharset == kCharsetNone || columnCharset == id_);
  }

  // Connection bytes to UTF-8 (never fails).
  std::string toUtf8(std::string_view bytes) const;
  // The same into `out`, keeping its room (`bytes` not part of `out`).
  void toUtf8(std::string_view bytes, std::string& out) const;
  // UTF-8 to connection bytes. A text that is not valid UTF-8, or (in
  // WIN1252) holds a character the code page does not define, throws
  // platform::firebird::Error naming `what` ("parameter \"x\"", "the statement text") and
  // the byte offset or the character.
  std::string fromUtf8(std::string_view text, std::string_view what) const;
  // The same check for a text that travels unconverted (to a Unicode
  // column): platform::firebird::Error unless it is valid UTF-8.
  void checkText(std::string_view text, std::string_view what) const;

 private:
  Charset(std::string name, unsigned id) : name_(std::move(name)), id_(id) {}
  std::string name_;
  unsigned id_;
};

}  // namespace platform::firebird
