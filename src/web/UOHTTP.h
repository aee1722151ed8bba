#pragma once
// Form poster: sends a multipart/form-data POST and hands back the answer's
// body as text. Every form starts with the field "origem" = "*Korvato*",
// then the caller's fields, then the files that exist. For an address that
// contains "https://" (exactly so) the TLS version is taken from
// tlsVersionCache or found by probing (1.3, then 1.2, then 1.1); an address
// whose scheme is https in other letters ("HTTPS://") goes over TLS at the
// transport's default range, without probing. A POST that fails with "SSL" in its error message has
// the TLS libraries provided (provideSSLLibraries) and is sent once more.
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"
#include "platform/http/HttpClient.h"
#include "web/UOPostField.h"
#include "web/UTLSVersionCache.h"  // kTLSVersionNone

// What a POST came to: the answer's body (what post returns), the answer's
// status code (0 when none arrived), and why the form counts as not
// delivered: a failure before or while sending, or an answer without a
// success (2xx) status. Empty `failure`: delivered and accepted.
struct PostOutcome {
  std::string answer;
  long status = 0;
  std::string failure;
};

class THTTP {
 public:
  // encoding "utf-8" (exactly) sends the field values as UTF-8; any other
  // text sends them as Windows-1252 bytes. A non-empty encoding also goes out
  // as the request's "Content-Encoding" header.
  // `settings`: the process's settings (the extra CA bundle and the places of
  // the TLS library provisioning).
  explicit THTTP(std::string encoding, EnvironmentSettings settings = {});

  // Posts the form to `url` and returns the answer's body. Raises nothing:
  // a failed POST returns what the answer delivered (as a rule nothing), an
  // error before sending (a listed file that cannot be read, a client that
  // cannot be set up) returns the error's message and logs
  // "THTTP.post() -> Erro: " + message.
  std::string post();
  // The same POST, with its outcome told.
  PostOutcome postWithOutcome();

  // The TLS version code for an address: from tlsVersionCache, else probed
  // and recorded; kTLSVersionNone when every probe fails (nothing recorded).
  // The probes also trust the CA certificates of extraCaFile.
  static int getTLSVersion(const std::string& address, const std::string& extraCaFile = "",
                           std::chrono::seconds timeout = platform::http::kDefaultTotalTimeout);

  const std::string encoding;
  EnvironmentSettings settings;
  std::string url;
  std::vector<TPostField> postFields;
  // Full paths; empty paths and paths without a regular file are skipped.
  std::vector<std::string> files;
};

// The code of the first tlsVersionCache entry matching the address; -1 when none.
int findCachedTLSVersion(const std::string& address);
// GETs the address over a transport held to the code's TLS version; on
// success records "[1.x], " + address in tlsVersionCache. Never raises.
bool probeTLSVersion(const std::string& address, int code, const std::string& extraCaFile,
                     std::chrono::seconds timeout);
