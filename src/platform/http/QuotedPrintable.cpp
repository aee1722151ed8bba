/*
 * Encodes the input one byte at a time and tracks the length of the current encoded line, so a
 * soft break goes in before any character that would push a line past 75 characters plus its '='.
 */
#include "platform/http/QuotedPrintable.h"

namespace platform::http {
namespace {

constexpr size_t kMaxLine = 76;  // characters before CR LF, soft-break '=' included

// True when byte i is the last of the input or is followed by CR LF, so a space or TAB there would
// end a line and has to be encoded.
bool endsLine(std::string_view bytes, size_t i) {
  return i + 1 == bytes.size() || (bytes[i + 1] == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n');
}

}  // namespace

std::string encodeQuotedPrintable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 8);
  size_t lineLength = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // Only a CR directly followed by LF is a hard break; a lone CR or LF falls through and is
    // encoded as =0D or =0A.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "\r\n";
      lineLength = 0;
      ++i;
      continue;
    }
    bool blank = c == ' ' || c == '\t';
    bool literal = (c >= 33 && c <= 126 && c != '=') || (blank && !endsLine(bytes, i));
    size_t width = literal ? 1 : 3;
    // Leave room for the '=' of a soft line break.
    if (lineLength + width > kMaxLine - 1) {
      out += "=\r\n";
      lineLength = 0;
    }
    if (literal) {
      out += static_cast<char>(c);
    } else {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
    lineLength += width;
  }
  return out;
}

}  // namespace platform::http
