#pragma once
// HTTP client over libcurl with OpenSSL. One client owns one libcurl handle
// and runs one request at a time; create it after the program's CurlGlobal.
//
// Every request: HTTP/1.1, no redirects followed, a bounded connect time, a
// stall limit (the transfer is abandoned when it moves less than one byte
// per second for stallTimeout), an overall time limit (a server that
// trickles a few bytes a second cannot hold it beyond totalTimeout), an
// answer of at most maxAnswerBytes, the server certificate and host name
// always verified against the system's CA store plus the optional extra
// bundle. Failures throw HttpError; an answer with a status of 400 or more
// is a failure too, and its body is not delivered.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/CurlHandles.h"
#include "platform/http/MultipartForm.h"
#include "platform/http/TlsVersion.h"

namespace platform::http {

// Environment variable naming a PEM file of CA certificates trusted in
// addition to the system's.
inline constexpr const char* kExtraCaFileVariable = "ZURIVEZAZORO_CA_FILE";

// The extra CA bundle the environment names; empty when none.
std::string extraCaFileFromEnvironment();

// Environment variable with the overall time limit of one request, in
// whole seconds (default 120).
inline constexpr const char* kTotalTimeoutVariable = "ZURIVEZAZORO_HTTP_TIMEOUT";
inline constexpr std::chrono::seconds kDefaultTotalTimeout{120};

// The overall time limit the environment sets; throws HttpError (naming the
// variable) for a value that is not a whole number of seconds from 1 up.
std::chrono::seconds totalTimeoutFromEnvironment();

struct ClientOptions {
  // TLS transport of the client. Without one (nullopt) the client speaks
  // plain HTTP only and refuses https addresses; with one, https is allowed
  // and held to the given version.
  std::optional<TlsVersion> tls;
  // Sent as the "Content-Encoding" header of POST requests when not empty.
  std::string contentEncoding;
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds stallTimeout{60};
  std::chrono::seconds totalTimeout = totalTimeoutFromEnvironment();
  // Largest answer body taken; a longer one ends the request with an error.
  uint64_t maxAnswerBytes = uint64_t{64} << 20;
  std::string extraCaFile = extraCaFileFromEnvironment();
};

class HttpClient {
 public:
  // Receives the answer's body piece by piece; may throw, which ends the
  // transfer and reaches the caller of the request.
  using BodySink = std::function<void(std::string_view)>;

  // Throws std::runtime_error when the libcurl handle cannot be created and
  // std::invalid_argument for a Content-Encoding with a line break.
  explicit HttpClient(ClientOptions options = {});

  // GET; the answer's body as text (its bytes unchanged).
  std::string get(const std::string& url);
  // GET with the body streamed into the sink.
  void get(const std::string& url, const BodySink& sink);
  // POST of the form; the answer's body is appended to `answer`.
  void post(const std::string& url, const MultipartForm& form, std::string& answer);

 private:
  void perform(const std::string& url, const BodySink& sink, curl_mime* body);

  ClientOptions options_;
  EasyHandle easy_;
};

}  // namespace platform::http
