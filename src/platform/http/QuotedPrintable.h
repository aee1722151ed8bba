#pragma once
// Quoted-printable content transfer encoding (RFC 2045, section 6.7).
#include <string>
#include <string_view>

namespace platform::http {

// Encodes bytes. CR LF pairs stay hard line breaks; every other control
// byte, '=', bytes from 0x7F up, and a space or TAB that ends a line become
// "=XX" (upper-case hex); encoded lines are cut with soft line breaks ("=" CR LF)
// so that none is longer than 76 characters.
std::string encodeQuotedPrintable(std::string_view bytes);

}  // namespace platform::http
