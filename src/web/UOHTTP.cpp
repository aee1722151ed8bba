#include "web/UOHTTP.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "log/ProcessLog.h"
#include "platform/Windows1252.h"
#include "platform/FileSystem.h"
#include "platform/TextCase.h"
#include "platform/http/HttpClient.h"
#include "provisioning/TlsProvisioning.h"
#include "web/UTLSVersionCache.h"

namespace {

using platform::http::TlsVersion;

TlsVersion tlsVersionOfCode(int code) {
  const platform::http::TlsVersionRow* row = platform::http::findTlsVersionByCode(code);
  return row ? row->version : TlsVersion::Default;
}

// Whether the address begins with the https scheme in any letter case.
bool hasHttpsSchemeInAnyCase(const std::string& url) {
  return platform::equalsIgnoringAsciiCase(std::string_view(url).substr(0, 8), "https://");
}

// The poster raises nothing, not even a failed log write.
void logError(const std::string& message) {
  try {
    writeLog("THTTP.post() -> Erro: " + message);
  } catch (...) {
  }
}

}  // namespace

THTTP::THTTP(std::string encoding_, EnvironmentSettings settings_)
    : encoding(std::move(encoding_)), settings(std::move(settings_)) {}

std::string THTTP::post() { return postWithOutcome().answer; }

PostOutcome THTTP::postWithOutcome() {
  PostOutcome outcome;
  try {
    // A time limit that could not be taken stops the requests, and only them.
    if (!settings.httpTimeoutError.empty()) throw std::invalid_argument(settings.httpTimeoutError);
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
    options.extraCaFile = settings.extraCaFile;
    options.totalTimeout = settings.httpTimeout;
    if (url.find("https://") != std::string::npos)
      options.tls = tlsVersionOfCode(getTLSVersion(url, settings.extraCaFile, settings.httpTimeout));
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
      outcome.failure = first.what();
      if (std::string(first.what()).find("SSL") != std::string::npos &&
          provideSSLLibraries(ProvisioningSettings::from(settings))) {
        try {
          client.post(url, form, answer);
          outcome.failure.clear();
        } catch (const std::exception& second) {
          // The second attempt's failure leaves whatever arrived.
          outcome.failure = second.what();
        }
      }
    }
    outcome.status = client.lastStatus();
    if (outcome.failure.empty() && (outcome.status < 200 || outcome.status > 299))
      outcome.failure = "the server answered with status " + std::to_string(outcome.status);
    outcome.answer = std::move(answer);
  } catch (const std::exception& e) {
    outcome.answer = e.what();
    outcome.failure = outcome.answer;
    logError(outcome.answer);
  } catch (...) {
    outcome.answer = "erro desconhecido";
    outcome.failure = outcome.answer;
    logError(outcome.answer);
  }
  return outcome;
}

int THTTP::getTLSVersion(const std::string& address, const std::string& extraCaFile, std::chrono::seconds timeout) {
  int code = findCachedTLSVersion(address);
  if (code != kTLSVersionNone) return code;
  for (const platform::http::TlsVersionRow& candidate : platform::http::tlsVersionTable())  // newest first
    if (probeTLSVersion(address, candidate.code, extraCaFile, timeout)) return candidate.code;
  return kTLSVersionNone;
}

int findCachedTLSVersion(const std::string& address) {
  try {
    return tlsVersionCache.find(address);
  } catch (const std::exception&) {
    return kTLSVersionNone;
  }
}

bool probeTLSVersion(const std::string& address, int code, const std::string& extraCaFile, std::chrono::seconds timeout) {
  TlsVersion version = tlsVersionOfCode(code);
  if (version == TlsVersion::Default) return false;
  try {
    platform::http::ClientOptions options;
    options.tls = version;
    options.extraCaFile = extraCaFile;
    options.totalTimeout = timeout;
    platform::http::HttpClient client(std::move(options));
    client.get(address, [](std::string_view) {});  // the answer is read and dropped
    tlsVersionCache.record(code, address);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
