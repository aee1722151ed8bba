#include "platform/http/HttpClient.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <exception>
#include <stdexcept>

#include "platform/http/HttpError.h"

namespace platform::http {
namespace {

// State of one running transfer, shared with the libcurl callbacks.
struct Transfer {
  CURL* easy = nullptr;
  const HttpClient::BodySink* sink = nullptr;
  uint64_t maxBytes = 0;
  uint64_t received = 0;
  bool tooLarge = false;
  bool statusChecked = false;
  bool discardBody = false;  // error answer: its body stays out of the sink
  std::string statusLine;
  std::exception_ptr sinkError;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // Also where no Content-Length announced the size (chunked answers, or a
  // server that sends more than it announced).
  transfer->received += bytes;
  if (transfer->received > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  if (!transfer->statusChecked) {
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    transfer->discardBody = status >= 400;
    transfer->statusChecked = true;
  }
  if (transfer->discardBody) return bytes;
  try {
    (*transfer->sink)(std::string_view(data, bytes));
    return bytes;
  } catch (...) {
    transfer->sinkError = std::current_exception();
    return 0;  // ends the transfer with a write error
  }
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    transfer->statusLine = line;
  }
  return size * count;
}

// Adds the extra CA bundle to the store libcurl has already filled with the
// system's certificates.
CURLcode addExtraCaFile(CURL*, void* sslContext, void* user) {
  const auto* file = static_cast<const std::string*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (X509_STORE_load_file(store, file->c_str()) != 1) {
    ERR_clear_error();
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

// True when libcurl was built with a default CA folder and it exists.
bool hasSystemCaFolder() {
  static const bool present = [] {
    EasyHandle probe(curl_easy_init());
    char* folder = nullptr;
    if (!probe || curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &folder) != CURLE_OK || !folder) return false;
    struct stat st{};
    return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
  }();
  return present;
}

long sslVersionOption(TlsVersion version) {
  const TlsVersionRow* row = findTlsVersion(version);
  return row ? row->curlSslVersion : static_cast<long>(CURL_SSLVERSION_DEFAULT);
}

[[noreturn]] void throwSetupError(const char* what, CURLcode code) {
  throw HttpError(HttpError::Kind::Setup, 0, std::string(what) + ": " + curl_easy_strerror(code), code);
}

template <class T>
void setOption(CURL* easy, CURLoption option, T value) {
  CURLcode code = curl_easy_setopt(easy, option, value);
  if (code != CURLE_OK) throwSetupError("curl_easy_setopt", code);
}

void check(CURLcode code, const char* what) {
  if (code != CURLE_OK) throwSetupError(what, code);
}

// The multipart body as libcurl parts, every one from memory so that the
// whole size is known before sending.
MimeHandle buildMime(CURL* easy, const MultipartForm& form) {
  MimeHandle mime = makeMime(easy);
  for (const FormPart& part : form.parts()) {
    curl_mimepart* p = curl_mime_addpart(mime.get());
    if (!p) throw HttpError(HttpError::Kind::Setup, 0, "curl_mime_addpart failed");
    check(curl_mime_name(p, part.name.c_str()), "curl_mime_name");
    check(curl_mime_data(p, part.content.data(), part.content.size()), "curl_mime_data");
    if (!part.fileName.empty()) check(curl_mime_filename(p, part.fileName.c_str()), "curl_mime_filename");
    check(curl_mime_type(p, part.contentType.c_str()), "curl_mime_type");
    SListHandle headers;
    appendLine(headers, ("Content-Transfer-Encoding: " + part.transferEncoding).c_str());
    check(curl_mime_headers(p, headers.get(), 1), "curl_mime_headers");
    static_cast<void>(headers.release());  // now owned by the part
  }
  return mime;
}

std::string failureMessage(CURLcode code, const char* detail) {
  std::string message = curl_easy_strerror(code);
  if (detail[0] != '\0') message += std::string(": ") + detail;
  return message;
}

std::string tooLargeMessage(uint64_t maxBytes) {
  return "the answer is larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

HttpClient::HttpClient(ClientOptions options) : options_(std::move(options)), easy_(makeEasyHandle()) {
  if (options_.contentEncoding.find_first_of("\r\n") != std::string::npos)
    throw HttpError(HttpError::Kind::Setup, 0, "Content-Encoding with a line break");
}

void HttpClient::get(const std::string& url, const BodySink& sink) { perform(url, sink, nullptr); }

void HttpClient::post(const std::string& url, const MultipartForm& form, std::string& answer) {
  MimeHandle mime = buildMime(easy_.get(), form);
  perform(url, [&answer](std::string_view piece) { answer.append(piece); }, mime.get());
}

void HttpClient::perform(const std::string& url, const BodySink& sink, curl_mime* body) {
  CURL* easy = easy_.get();
  lastStatus_ = 0;
  curl_easy_reset(easy);  // keeps the connection cache, clears every option
  char errorText[CURL_ERROR_SIZE] = "";
  Transfer transfer;
  transfer.easy = easy;
  transfer.sink = &sink;
  transfer.maxBytes = options_.maxAnswerBytes;

  setOption(easy, CURLOPT_URL, url.c_str());
  setOption(easy, CURLOPT_PROTOCOLS_STR, options_.tls ? "http,https" : "http");
  setOption(easy, CURLOPT_NOSIGNAL, 1L);
  setOption(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  setOption(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options_.connectTimeout.count()));
  setOption(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  setOption(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stallTimeout.count()));
  setOption(easy, CURLOPT_TIMEOUT, static_cast<long>(options_.totalTimeout.count()));
  // Refused before the body when the answer announces its size.
  setOption(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxAnswerBytes));
  setOption(easy, CURLOPT_ERRORBUFFER, errorText);
  setOption(easy, CURLOPT_WRITEFUNCTION, &onBody);
  setOption(easy, CURLOPT_WRITEDATA, &transfer);
  setOption(easy, CURLOPT_HEADERFUNCTION, &onHeader);
  setOption(easy, CURLOPT_HEADERDATA, &transfer);
  setOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  setOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.tls) setOption(easy, CURLOPT_SSLVERSION, sslVersionOption(*options_.tls));
  // The system's trust: libcurl's CA folder when it has one (certificates
  // looked up by hash when needed) instead of its CA bundle file, which
  // OpenSSL would parse whole for every connection. Same certificates.
  if (hasSystemCaFolder()) setOption(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  if (!options_.extraCaFile.empty()) {
    setOption(easy, CURLOPT_SSL_CTX_FUNCTION, &addExtraCaFile);
    setOption(easy, CURLOPT_SSL_CTX_DATA, &options_.extraCaFile);
  }

  SListHandle headers;
  if (body) {
    // The body's size is known, so it goes with a Content-Length; no
    // "Expect: 100-continue" round trip before it.
    appendLine(headers, "Expect:");
    if (!options_.contentEncoding.empty())
      appendLine(headers, ("Content-Encoding: " + options_.contentEncoding).c_str());
    setOption(easy, CURLOPT_HTTPHEADER, headers.get());
    // Field and file names go out as given; libcurl only percent-encodes '"',
    // CR and LF, which would otherwise break the part's header.
    setOption(easy, CURLOPT_MIME_OPTIONS, 0L);
    setOption(easy, CURLOPT_MIMEPOST, body);
  } else {
    setOption(easy, CURLOPT_HTTPGET, 1L);
  }

  CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  lastStatus_ = status;
  curl_easy_reset(easy);  // nothing keeps pointing at this frame
  if (transfer.sinkError) std::rethrow_exception(transfer.sinkError);
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    throw HttpError(HttpError::Kind::Transport, status, tooLargeMessage(options_.maxAnswerBytes), code);
  if (code != CURLE_OK) throw HttpError(HttpError::Kind::Transport, status, failureMessage(code, errorText), code);
  if (status >= 400) {
    std::string message = transfer.statusLine.empty() ? "HTTP status " + std::to_string(status) : transfer.statusLine;
    throw HttpError(HttpError::Kind::Status, status, message);
  }
}

}  // namespace platform::http
