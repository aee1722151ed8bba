// The HTTP client against loopback servers: plain and TLS, pinned versions,
// certificate checks, error statuses, the multipart request's framing.
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>
#include <ostream>

#include "platform/http/HttpError.h"
#include "support/InChild.h"
#include "support/TestCertificates.h"
#include "support/TestServer.h"

namespace {

// GET; the answer's body as text.
template <class Client>
std::string getText(Client&& client, const std::string& url) {
  // Pieces are appended in the order the client hands them over, so a body delivered in several
  // pieces comes out whole.
  std::string body;
  client.get(url, [&body](std::string_view piece) { body.append(piece); });
  return body;
}

using platform::http::ClientOptions;
using platform::http::HttpClient;
using platform::http::HttpError;
using platform::http::MultipartForm;
using platform::http::TlsVersion;
using testing_support::ServerOptions;
using testing_support::TestCertificates;
using testing_support::TestServer;

class HttpClientTest : public ::testing::Test {
 protected:
  // The test CA trusted beside the system's.
  ClientOptions withTls(std::optional<TlsVersion> tls) const {
    ClientOptions options;
    options.tls = tls;
    // Without this file the loopback servers' certificates would not verify.
    options.extraCaFile = certs.caFile();
    return options;
  }

  // Also reached through TlsPinning, which derives from this fixture; it supplies the CA file,
  // per-version server settings and a second certificate and key.
  TestCertificates certs;
};

TEST_F(HttpClientTest, GetReturnsTheBodyBytesUnchanged) {
  TestServer server({});
  // The lone 0xE9 byte is not valid UTF-8, so an exact match shows the bytes went through no text
  // conversion.
  EXPECT_EQ(getText(HttpClient(), server.url("/x")), "resposta \xe9 ok");
}

TEST_F(HttpClientTest, ErrorStatusIsAnErrorAndItsBodyStaysOut) {
  ServerOptions options;
  options.status = 500;
  TestServer server(options);
  MultipartForm form;
  form.addText("a", "b");
  // Given a value first so the check after the catch shows the 500 answer's body was not written
  // into it.
  std::string answer = "before";
  try {
    HttpClient().post(server.url("/form"), form, answer);
    FAIL() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::Status);
    EXPECT_EQ(e.status(), 500);
    // The message is the server's status line.
    EXPECT_STREQ(e.what(), "HTTP/1.1 500 Internal Server Error");
  }
  EXPECT_EQ(answer, "before");
  // A GET meets the same error status with an HttpError as well.
  EXPECT_THROW(getText(HttpClient(), server.url("/x")), HttpError);
}

// The layer's one error type keeps libcurl's code: a refused connection has
// it, a client refused before libcurl ran has none.
TEST_F(HttpClientTest, ErrorsKeepLibcurlsCode) {
  struct Case {
    const char* what;
    std::function<void()> request;
    HttpError::Kind kind;
    int curlCode;
  } cases[] = {
      {"nothing listens",
       [] { getText(HttpClient(), "http://127.0.0.1:" + std::to_string(testing_support::unusedPort()) + "/"); },
       HttpError::Kind::Transport, CURLE_COULDNT_CONNECT},
      {"line break in Content-Encoding",
       [] {
         ClientOptions options;
         options.contentEncoding = "a\r\nb";
         // Building the client alone throws: the line break is refused during setup, before
         // libcurl runs, so curlCode stays CURLE_OK.
         HttpClient client(options);
       },
       HttpError::Kind::Setup, CURLE_OK},
  };
  // A case that throws nothing fails; one that throws must carry the expected kind and libcurl
  // code.
  for (const Case& c : cases) {
    try {
      c.request();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what;
      EXPECT_EQ(e.curlCode(), c.curlCode) << c.what << ": " << e.what();
    }
  }
}

struct PinCase {
  const char* server;
  TlsVersion client;
  // Otherwise the version name the server records for the request.
  const char* negotiated;  // nullptr: the handshake fails
};

void PrintTo(const PinCase& c, std::ostream* os) {
  // Indexed by the enum's numeric value, so the order must match TlsVersion's numbering for the
  // case names to be right, as in server_1.2_client_1.3.
  static const char* const kClient[] = {"default", "1.1", "1.2", "1.3"};
  *os << "server_" << c.server << "_client_" << kClient[static_cast<int>(c.client)];
}

class TlsPinning : public HttpClientTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(TlsPinning, ConnectsOnlyWithTheAllowedVersion) {
  // The case's server label picks the TLS versions the test server accepts.
  TestServer server(certs.tlsServer(GetParam().server));
  HttpClient client(withTls(GetParam().client));
  if (GetParam().negotiated) {
    EXPECT_EQ(getText(client, server.url("/p")), "resposta \xe9 ok");
    // Exactly one request reached the server, and the version it recorded is the expected one.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].tlsVersion, GetParam().negotiated);
  } else {
    try {
      getText(client, server.url("/p"));
      FAIL() << "handshake succeeded";
    } catch (const HttpError& e) {
      EXPECT_NE(std::string(e.what()).find("SSL"), std::string::npos) << e.what();
    }
    // A failed handshake leaves no request recorded on the server.
    EXPECT_TRUE(server.requests().empty());
  }
}

// A client pinned to one version fails against a server of the other; Default takes whichever
// version the server offers.
INSTANTIATE_TEST_SUITE_P(Versions, TlsPinning,
                         ::testing::Values(PinCase{"1.2", TlsVersion::Tls13, nullptr},
                                           PinCase{"1.2", TlsVersion::Tls12, "TLSv1.2"},
                                           PinCase{"1.2", TlsVersion::Default, "TLSv1.2"},
                                           PinCase{"1.3", TlsVersion::Tls12, nullptr},
                                           PinCase{"1.3", TlsVersion::Tls13, "TLSv1.3"},
                                           PinCase{"1.3", TlsVersion::Default, "TLSv1.3"},
                                           // Debian's OpenSSL refuses TLS 1.1 at its security level.
                                           PinCase{"any", TlsVersion::Tls11, nullptr}));

TEST_F(HttpClientTest, UntrustedOrMismatchedCertificatesAreRefused) {
  TestServer trusted(certs.tlsServer("any"));
  ServerOptions otherName = certs.tlsServer("any");
  // Same TLS settings as the trusted server, but another certificate and key.
  otherName.certFile = certs.otherCertFile();
  otherName.keyFile = certs.otherKeyFile();
  TestServer mismatched(otherName);

  // Returns the error text, or "no error" when the request succeeds, so a success fails the search
  // for "SSL".
  auto failure = [](const std::string& url, ClientOptions options) {
    try {
      getText(HttpClient(std::move(options)), url);
    } catch (const HttpError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  ClientOptions noExtraCa = withTls(TlsVersion::Default);
  // Only the system's CAs remain, which do not include the test CA.
  noExtraCa.extraCaFile.clear();
  EXPECT_NE(failure(trusted.url("/"), noExtraCa).find("SSL"), std::string::npos);
  EXPECT_NE(failure(mismatched.url("/"), withTls(TlsVersion::Default)).find("SSL"), std::string::npos);
  // Both refusals happen in the handshake, before any request is recorded.
  EXPECT_TRUE(trusted.requests().empty());
  EXPECT_TRUE(mismatched.requests().empty());
}

TEST_F(HttpClientTest, WithoutTlsTransportHttpsIsRefusedBeforeConnecting) {
  TestServer server(certs.tlsServer("any"));
  // With no TLS version set, an https URL is refused before any connection, as the zero connection
  // count shows.
  EXPECT_THROW(getText(HttpClient(withTls(std::nullopt)), server.url("/")), HttpError);
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpClientTest, PostCarriesLengthEncodingHeaderAndNamesAsGiven) {
  TestServer server({});
  MultipartForm form;
  form.addText("nome com espaço\\barra", "v");
  // The content's seven bytes include NUL, CR and LF; the length argument keeps the NUL a plain
  // literal would cut off.
  form.addFile("dados.xml", "dados.xml", "text/xml; charset=us-ascii", std::string("<a/>\0\r\n", 7));
  ClientOptions options;
  options.contentEncoding = "utf-8";
  std::string answer;
  HttpClient(options).post(server.url("/form"), form, answer);
  EXPECT_EQ(answer, "resposta \xe9 ok");

  std::string raw = server.rawRequest(1);
  auto headerEnd = raw.find("\r\n\r\n");
  // head keeps the CRLF ending its last header so every header can be searched as a full line;
  // body starts after the blank line.
  std::string head = raw.substr(0, headerEnd + 2);
  std::string body = raw.substr(headerEnd + 4);
  // Content-Length must equal the bytes actually sent after the headers.
  EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Encoding: utf-8\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Type: multipart/form-data; boundary="), std::string::npos) << head;
  // No Expect or Transfer-Encoding header: the body goes in one known-length piece without a
  // 100-continue wait.
  EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
  EXPECT_EQ(head.find("Transfer-Encoding:"), std::string::npos) << head;
  // Field names keep their spaces, backslash and non-ASCII bytes exactly as given.
  EXPECT_NE(body.find("name=\"nome com espaço\\barra\""), std::string::npos) << body;
  EXPECT_NE(body.find("name=\"dados.xml\"; filename=\"dados.xml\""), std::string::npos) << body;
}

// A GET in a child process: "ok <bytes>" or "exception: <text>".
testing_support::ChildOutcome getInChild(const std::string& url, const ClientOptions& options) {
  // The child has up to 60 seconds; bytes are only counted, not kept.
  return testing_support::runInChild(
      [&] {
        size_t bytes = 0;
        HttpClient(options).get(url, [&](std::string_view piece) { bytes += piece.size(); });
        return "ok " + std::to_string(bytes);
      },
      std::chrono::seconds(60));
}

}  // namespace

// Two bytes a second pass the stall limit (one byte a second) for ever; the
// overall limit ends the request, over plain HTTP and over TLS alike.
TEST_F(HttpClientTest, TricklingServerIsCutOffByTheOverallLimit) {
  for (const char* tls : {"none", "1.3"}) {
    SCOPED_TRACE(tls);
    // The "none" pass uses a plain server; the other a TLS 1.3 server with a client pinned to 1.3.
    ServerOptions options = std::string(tls) == "none" ? ServerOptions{} : certs.tlsServer(tls);
    options.trickle = true;
    TestServer server(options);
    ClientOptions client = withTls(std::string(tls) == "none" ? std::nullopt : std::optional(TlsVersion::Tls13));
    client.totalTimeout = std::chrono::seconds(3);
    auto outcome = getInChild(server.url("/slow"), client);
    // ended is false when the child was still running after its 60 seconds.
    ASSERT_TRUE(outcome.ended) << "the request still ran after a minute";
    EXPECT_NE(outcome.result.find("exception: Timeout was reached"), std::string::npos) << outcome.result;
  }
}

// An answer above 64 MiB ends the request with an error, whether its size
// was announced or not, and is never held whole in memory.
TEST_F(HttpClientTest, HugeAnswerEndsTheRequestInBoundedMemory) {
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "Content-Length");
    ServerOptions options;
    // 400 MiB offered, over six times the client's limit.
    options.bodySize = 400ll << 20;
    options.chunked = chunked;
    TestServer server(options);
    auto outcome = testing_support::runInChild(
        [&] {
          std::string answer;
          MultipartForm form;
          form.addText("a", "b");
          try {
            HttpClient().post(server.url("/huge"), form, answer);
            return "ok " + std::to_string(answer.size());
          } catch (const HttpError& e) {
            return std::string("HttpError ") + e.what() + " after " + std::to_string(answer.size());
          }
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(outcome.ended);
    // rfind at position 0 checks a prefix; 67108864 is 64 << 20.
    EXPECT_EQ(outcome.result.rfind("HttpError the answer is larger than 67108864 bytes", 0), 0u) << outcome.result;
    // What arrived before the limit stays in the answer (as after any failed
    // post): at most 64 MiB, and memory far below the 400 MB on offer (the
    // string's growth and, in sanitizer builds, freed blocks held back for
    // checking come on top of it).
    size_t after = outcome.result.rfind(" after ");
    ASSERT_NE(after, std::string::npos);
    // Seven characters skip " after " to reach the byte count.
    EXPECT_LE(std::stoull(outcome.result.substr(after + 7)), 64ull << 20);
    // 320 × 1024 KiB is 320 MiB.
    EXPECT_LT(outcome.peakGrowthKb, 320 * 1024);
  }
}

