/*
 * Holds the three pinnable TLS versions in one static table, newest first, and answers lookups by
 * enum, code or name with a linear scan that returns the first matching row or null.
 */
#include "platform/http/TlsVersion.h"

#include <curl/curl.h>

namespace platform::http {

namespace {

// libcurl's CURLOPT_SSLVERSION takes a minimum version ORed with a maximum version, so giving the
// same version for both allows only that one.
constexpr long pinned(long minimum, long maximum) { return minimum | maximum; }

const TlsVersionRow kTable[] = {
    {TlsVersion::Tls13, 13, "1.3", pinned(CURL_SSLVERSION_TLSv1_3, CURL_SSLVERSION_MAX_TLSv1_3)},
    {TlsVersion::Tls12, 12, "1.2", pinned(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_TLSv1_2)},
    {TlsVersion::Tls11, 11, "1.1", pinned(CURL_SSLVERSION_TLSv1_1, CURL_SSLVERSION_MAX_TLSv1_1)},
};

template <class Matches>
const TlsVersionRow* findRow(Matches matches) {
  for (const TlsVersionRow& row : kTable)
    if (matches(row)) return &row;
  return nullptr;
}

}  // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const TlsVersionRow> tlsVersionTable() { return kTable; }

const TlsVersionRow* findTlsVersion(TlsVersion version) {
  return findRow([&](const TlsVersionRow& row) { return row.version == version; });
}

const TlsVersionRow* findTlsVersionByCode(int code) {
  return findRow([&](const TlsVersionRow& row) { return row.code == code; });
}

const TlsVersionRow* findTlsVersionByName(std::string_view name) {
  return findRow([&](const TlsVersionRow& row) { return row.name == name; });
}

}  // namespace platform::http
