#include "web/UOHTTP.h"

#include <exception>
#include <utility>

#include "config/ProcessLog.h"
#include "platform/Ansi.h"
#include "platform/FileSystem.h"
#include "platform/TextCase.h"
#include "platform/http/HttpClient.h"
#include "web/UFuncoesUteis.h"
#include "web/UTLSVersionCache.h"

namespace {

using platform::http::TlsVersion;

TlsVersion tlsVersionOfCode(int code) {
  switch (code) {
    case kTLSVersion11: return TlsVersion::Tls11;
    case kTLSVersion12: return TlsVersion::Tls12;
    case kTLSVersion13: return TlsVersion::Tls13;
    default: return TlsVersion::Default;
  }
}

// Whether the address begins with the https scheme in any letter case.
bool hasHttpsSchemeInAnyCase(const std::string& url) {
  return platform::lowerAscii(std::string_view(url).substr(0, 8)) == "https://";
}

// The poster raises nothing, not even a failed log write.
void logError(const std::string& message) {
  try {
    writeLog("THTTP.post() -> Erro: " + message);
  } catch (...) {
  }
}

}  // namespace

THTTP::THTTP(std::string encoding_) : encoding(std::move(encoding_)) {}

std::string THTTP::post() {
  std::string result;
  try {
    platform::http::MultipartForm form;
    form.addText("origem", "*Korvato*");
    for (const TPostField& field : postFields)
      form.addText(field.getName(), encoding == "utf-8" ? field.getValue() : platform::utf8ToAnsi(field.getValue()));
    for (const std::string& path : files) {
      if (path.empty() || !platform::fileExists(path)) continue;
      std::string name = platform::fileNameOf(path);
      form.addFile(name, name, "text/xml; charset=us-ascii", platform::readFile(path));
    }

    // The body is complete before anything goes on the wire, probes included.
    platform::http::ClientOptions options;
    options.contentEncoding = encoding;
    if (url.find("https://") != std::string::npos)
      options.tls = tlsVersionOfCode(getTLSVersion(url));
    else if (hasHttpsSchemeInAnyCase(url))
      // "HTTPS://...": the version is chosen (and probed for) only for an
      // address with "https://" as written, but this one still goes out
      // over TLS, at the transport's default range.
      options.tls = TlsVersion::Default;
    platform::http::HttpClient client(std::move(options));

    std::string answer;
    try {
      client.post(url, form, answer);
    } catch (const std::exception& first) {
      if (std::string(first.what()).find("SSL") != std::string::npos && provideSSLLibraries()) {
        try {
          client.post(url, form, answer);
        } catch (const std::exception&) {
          // The second attempt's failure leaves whatever arrived.
        }
      }
    }
    result = std::move(answer);
  } catch (const std::exception& e) {
    result = e.what();
    logError(result);
  } catch (...) {
    result = "erro desconhecido";
    logError(result);
  }
  return result;
}

int THTTP::getTLSVersion(const std::string& address) {
  int code = findCachedTLSVersion(address);
  if (code != kTLSVersionNone) return code;
  for (int candidate : {kTLSVersion13, kTLSVersion12, kTLSVersion11})
    if (probeTLSVersion(address, candidate)) return candidate;
  return kTLSVersionNone;
}

int findCachedTLSVersion(const std::string& address) {
  try {
    return tlsVersionCache.find(address);
  } catch (const std::exception&) {
    return kTLSVersionNone;
  }
}

bool probeTLSVersion(const std::string& address, int code) {
  TlsVersion version = tlsVersionOfCode(code);
  if (version == TlsVersion::Default) return false;
  try {
    platform::http::ClientOptions options;
    options.tls = version;
    platform::http::HttpClient client(std::move(options));
    client.get(address, [](std::string_view) {});  // the answer is read and dropped
    tlsVersionCache.record(code, address);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
