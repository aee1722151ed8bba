#pragma once
// The TLS protocol versions a client connection can be held to.
namespace platform::http {

enum class TlsVersion {
  Default,  // libcurl's and OpenSSL's own range
  Tls11,    // exactly TLS 1.1
  Tls12,    // exactly TLS 1.2
  Tls13,    // exactly TLS 1.3
};

}  // namespace platform::http
