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
// is a failure too, and its body is not delivered. An exception a BodySink
// raises reaches the caller as it is.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/CurlHandles.h"
#include "platform/http/DefaultTimeout.h"
#include "platform/http/MultipartForm.h"
#include "platform/http/TlsVersion.h"

namespace platform::http {

struct ClientOptions {
  // TLS transport of the client. Without one (nullopt) the client speaks
  // plain HTTP only and refuses https addresses; with one, https is allowed
  // and held to the given version.
  std::optional<TlsVersion> tls;
  // Sent as the "Content-Encoding" header of POST requests when not empty.
  std::string contentEncoding;
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds stallTimeout{60};
  std::chrono::seconds totalTimeout = kDefaultTotalTimeout;
  // Largest answer body taken; a longer one ends the request with an error.
  uint64_t maxAnswerBytes = uint64_t{64} << 20;
  // PEM file of CA certificates trusted beside the system's; empty: none.
  std::string extraCaFile;
};

class HttpClient {
 public:
  // Receives the answer's body piece by piece; may throw, which ends the
  // transfer and reaches the caller of the request.
  using BodySink = std::function<void(std::string_view)>;

  // Throws HttpError (Setup) when the libcurl handle cannot be created or
  // the Content-Encoding holds a line break.
  explicit HttpClient(ClientOptions options = {});

  // GET with the body streamed into the sink.
  void get(const std::string& url, const BodySink& sink);
  // POST of the form; the answer's body is appended to `answer`.
  void post(const std::string& url, const MultipartForm& form, std::string& answer);

  // The status code of the last answer (0 when none arrived).
  long lastStatus() const { return lastStatus_; }

 private:
  void perform(const std::string& url, const BodySink& sink, curl_mime* body);

  ClientOptions options_;
  EasyHandle easy_;
  long lastStatus_ = 0;
};

}  // namespace platform::http
