#pragma once
// The TLS protocol versions a client connection can be held to, and the one
// table that describes them: the version's number as text ("1.2"), its code
// (the number times ten: 12) and the libcurl setting that pins a connection
// to it.
#include <span>
#include <string_view>

namespace platform::http {

enum class TlsVersion {
  Default,  // libcurl's and OpenSSL's own range
  Tls11,    // exactly TLS 1.1
  Tls12,    // exactly TLS 1.2
  Tls13,    // exactly TLS 1.3
};

struct TlsVersionRow {
  TlsVersion version;
  int code;               // 11, 12, 13
  std::string_view name;  // "1.1", "1.2", "1.3"
  long curlSslVersion;    // CURLOPT_SSLVERSION: the version as minimum and maximum
};

// Every version a connection can be held to, newest first.
std::span<const TlsVersionRow> tlsVersionTable();

// The row of a version, a code or a name; null when none has it (Default
// has no row: it pins nothing).
const TlsVersionRow* findTlsVersion(TlsVersion version);
const TlsVersionRow* findTlsVersionByCode(int code);
const TlsVersionRow* findTlsVersionByName(std::string_view name);

}  // namespace platform::http
