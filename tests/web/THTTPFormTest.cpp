// The form as it reaches the wire: parts, their headers and encoded values,
// the request headers, for the three kinds of `encoding`.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "support/StderrCapture.h"
#include "support/TempDir.h"
#include "support/TestServer.h"
#include "web/UOHTTP.h"
#include "web/UTLSVersionCache.h"

namespace {

using testing_support::TempDir;
using testing_support::TestServer;

// One parameter set: the encoding given to THTTP, the Content-Encoding value the request must
// carry (nullopt means the header must be absent), and how the "nome" field must look in the body.
struct EncodingCase {
  const char* encoding;
  std::optional<std::string> contentEncodingHeader;
  std::string nameValueOnWire;  // "José da Silva", quoted-printable
};

// gtest prints the parameter through this in test names and failures; an empty encoding shows as
// "empty" rather than nothing.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << (*c.encoding ? c.encoding : "empty"); }

class THTTPForm : public ::testing::TestWithParam<EncodingCase> {};

// Expected bytes of one field part: delimiter line, its three headers, a blank line, the value,
// and the CRLF that comes before the next delimiter.
std::string textPart(const std::string& boundary, const std::string& name, const std::string& onWire) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
         "\"\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + onWire + "\r\n";
}

// A file part uses the file's name as both field name and filename, and carries its bytes
// unchanged.
std::string filePart(const std::string& boundary, const std::string& name, const std::string& bytes) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name +
         "\"\r\nContent-Type: text/xml; charset=us-ascii\r\nContent-Transfer-Encoding: binary\r\n\r\n" + bytes +
         "\r\n";
}

// Matching on CRLF + name + ": " keeps the request line from matching; skipping name plus 4
// characters passes the CRLF, colon and space, so "\r\nContent-Length: 12\r\n" gives "12". A
// missing header also gives "".
std::string headerValue(const std::string& head, const std::string& name) {
  auto at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  at += name.size() + 4;
  return head.substr(at, head.find("\r\n", at) - at);
}

TEST_P(THTTPForm, SendsTheFormByteForByte) {
  TempDir dir;
  // The explicit length keeps the embedded NUL and the non-ASCII byte in the string.
  const std::string xml = std::string("<?xml version=\"1.0\"?>\r\n<lote>\xE9\0</lote>", 37);
  testing_support::writeBytes(dir / "lote 1.xml", xml);
  TestServer server({});

  THTTP http(GetParam().encoding);
  http.url = server.url("/form");
  http.postFields.emplace_back("nome", "Jos\xC3\xA9 da Silva");
  http.postFields.emplace_back("conta", "a=b");
  http.postFields.emplace_back("vazio", "");
  // The empty entry and the missing falta.xml add no part; only "lote 1.xml" shows up in the
  // expected body.
  http.files = {"", dir / "lote 1.xml", dir / "falta.xml"};
  EXPECT_EQ(http.post(), "resposta \xe9 ok");

  ASSERT_EQ(server.requests().size(), 1u);
  std::string raw = server.rawRequest(1);
  auto headEnd = raw.find("\r\n\r\n");
  // The head keeps the CRLF that ends its last header, so headerValue also finds where that
  // header's value ends.
  std::string head = raw.substr(0, headEnd + 2);
  std::string body = raw.substr(headEnd + 4);
  EXPECT_TRUE(head.starts_with("POST /form HTTP/1.1\r\n")) << head;
  std::string contentType = headerValue(head, "Content-Type");
  ASSERT_TRUE(contentType.starts_with("multipart/form-data; boundary=")) << head;
  std::string boundary = contentType.substr(contentType.find('=') + 1);

  // A part "origem" with "*Korvato*" comes before the posted fields, which keep their order; "a=b"
  // becomes "a=3Db" because "=" is escaped; the empty field still gets a part.
  std::string expected = textPart(boundary, "origem", "*Korvato*") +
                         textPart(boundary, "nome", GetParam().nameValueOnWire) +
                         textPart(boundary, "conta", "a=3Db") + textPart(boundary, "vazio", "") +
                         filePart(boundary, "lote 1.xml", xml) + "--" + boundary + "--\r\n";
  EXPECT_EQ(body, expected);
  EXPECT_EQ(headerValue(head, "Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(headerValue(head, "Content-Encoding"), GetParam().contentEncodingHeader.value_or(""));
  // The previous line cannot tell an absent header from an empty one; this one checks presence.
  EXPECT_EQ(head.find("\r\nContent-Encoding:") != std::string::npos, GetParam().contentEncodingHeader.has_value());
  // The body goes out in one piece, sized by Content-Length, with no Expect handshake and no
  // chunking.
  EXPECT_EQ(head.find("Expect:"), std::string::npos);
  EXPECT_EQ(head.find("Transfer-Encoding:"), std::string::npos);
  EXPECT_TRUE(tlsVersionCache.entries().empty());
}

// With an empty encoding the é goes out as the single byte =E9, and there is no header. Only
// lowercase "utf-8" sends the two UTF-8 bytes. "UTF-8" is echoed in the header, yet still sends
// =E9.
INSTANTIATE_TEST_SUITE_P(Encodings, THTTPForm,
                         ::testing::Values(EncodingCase{"", std::nullopt, "Jos=E9 da Silva"},
                                           EncodingCase{"utf-8", "utf-8", "Jos=C3=A9 da Silva"},
                                           EncodingCase{"UTF-8", "UTF-8", "Jos=E9 da Silva"}));

}  // namespace
