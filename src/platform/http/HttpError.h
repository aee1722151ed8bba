#pragma once
// Failure of an HTTP request: the transport failed (connection, TLS, time-out)
// or the server answered with an error status. The message keeps the text of
// the layer that failed, so a TLS failure's message contains "SSL".
#include <stdexcept>
#include <string>

namespace platform::http {

class HttpError : public std::runtime_error {
 public:
  enum class Kind { Transport, Status };

  HttpError(Kind kind, long status, const std::string& message)
      : std::runtime_error(message), kind_(kind), status_(status) {}

  Kind kind() const { return kind_; }
  // The answer's status code; 0 when no answer arrived.
  long status() const { return status_; }

 private:
  Kind kind_;
  long status_;
};

}  // namespace platform::http
