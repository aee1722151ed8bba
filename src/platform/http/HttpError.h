#pragma once
// The one error type of the HTTP layer: the client could not be set up, the
// transport failed (connection, TLS, time-out) or the server answered with an
// error status. The message keeps the text of the layer that failed, so a TLS
// failure's message contains "SSL"; libcurl's own code is kept beside it.
#include <stdexcept>
#include <string>

namespace platform::http {

class HttpError : public std::runtime_error {
 public:
  enum class Kind { Setup, Transport, Status };

  HttpError(Kind kind, long status, const std::string& message, int curlCode = 0)
      : std::runtime_error(message), kind_(kind), status_(status), curlCode_(curlCode) {}

  Kind kind() const { return kind_; }
  // The answer's status code; 0 when no answer arrived.
  long status() const { return status_; }
  // libcurl's CURLcode of the failure; 0 (CURLE_OK) when libcurl reported none.
  int curlCode() const { return curlCode_; }

 private:
  Kind kind_;
  long status_;
  int curlCode_;
};

}  // namespace platform::http
