// Posts per second of THTTP to a loopback HTTPS server with the TLS version
// already cached, against a floor: the same multipart POST made with plain
// libcurl calls, a new handle per post as THTTP makes one. Both sides trust
// the server the same way (the system's CA folder plus the extra CA file
// added through the SSL_CTX callback), pin TLS 1.3, and post the same parts;
// rounds alternate so that drift of the machine touches both alike.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "platform/http/CurlGlobal.h"
#include "web/UOHTTP.h"
#include "web/UTLSVersionCache.h"

namespace {

// Stateless deleter that lets a unique_ptr free an OpenSSL object with that type's own free
// function, given as a template argument.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Context = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX, SSL_CTX_free>>;
using Session = std::unique_ptr<SSL, Deleter<SSL, SSL_free>>;

// Every setup step goes through this, so the benchmark stops with the failed step's name instead
// of posting over a half-built server or certificate.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// A self-signed certificate for 127.0.0.1, written as PEM to `certFile`.
std::pair<Key, Cert> makeCertificate(const std::string& certFile) {
  // P-256 key; X.509 versions count from zero, so 2 makes a v3 certificate, which the extensions
  // below need.
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "EC key");
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from a minute ago to an hour ahead, so a clock a little behind the signing moment still
  // accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
  // Issuer equals subject and the certificate is signed with its own key, so it is self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  X509V3_CTX v3;
  X509V3_set_ctx(&v3, cert.get(), cert.get(), nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    require(ext != nullptr, "extension");
    // X509_add_ext stores its own copy, so the extension made here is freed right away.
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");
  // The file is closed by fclose when out leaves scope, after the PEM is written.
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(certFile.c_str(), "w"), std::fclose);
  require(out && PEM_write_X509(out.get(), cert.get()) == 1, "write certificate");
  return {std::move(key), std::move(cert)};
}

// One connection at a time: handshake, read the request (headers and the
// Content-Length body), answer 200 and close.
class LoopbackHttpsServer {
 public:
  // The context carries the certificate and key that makeCertificate produced; the caller keeps
  // owning both.
  LoopbackHttpsServer(EVP_PKEY* key, X509* cert) : context_(SSL_CTX_new(TLS_server_method())) {
    require(context_ && SSL_CTX_use_certificate(context_.get(), cert) == 1 &&
                SSL_CTX_use_PrivateKey(context_.get(), key) == 1,
            "server context");
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The address is zeroed, so sin_port is 0 and bind takes any free loopback port; getsockname
    // then reads back the chosen port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    require(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener_, 128) == 0 &&
                ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
            "listen");
    port_ = ntohs(address.sin_port);
    // The thread starts last, once the listener and port_ are ready.
    thread_ = std::thread([this] { run(); });
  }
  // Shutting the listener down makes the blocked accept fail, so run leaves its loop and join can
  // return; the socket is closed only after that.
  ~LoopbackHttpsServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  void run() {
    while (!stop_) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) break;
      Session ssl(SSL_new(context_.get()));
      SSL_set_fd(ssl.get(), fd);
      // The answer goes out only after a full handshake and a complete request, and it says
      // Connection: close because the socket is closed right after.
      if (SSL_accept(ssl.get()) == 1 && readRequest(ssl.get())) {
        static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        SSL_write(ssl.get(), kAnswer, sizeof kAnswer - 1);
        SSL_shutdown(ssl.get());
      }
      // Drops errors a failed connection left in this thread's OpenSSL queue, so they do not show
      // up on the next connection.
      ERR_clear_error();
      ::close(fd);
    }
  }
  // Reads until the headers end, then until the body announced by Content-Length is in. Example:
  // headers ending at offset 200 with Content-Length 1000 give need = 200 + 4 + 1000 = 1204. A
  // closed or failed read returns false.
  static bool readRequest(SSL* ssl) {
    std::string data;
    char buffer[16384];
    size_t need = std::string::npos;
    while (need == std::string::npos || data.size() < need) {
      int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return false;
      data.append(buffer, static_cast<size_t>(n));
      auto end = data.find("\r\n\r\n");
      if (need == std::string::npos && end != std::string::npos) {
        auto at = data.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; if that header is missing, find gives npos,
        // which is not below end, so need is just the header size.
        need = end + 4 + (at < end ? std::stoul(data.substr(at + 16)) : 0);
      }
    }
    return true;
  }

  Context context_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it while the server thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// --- the floor: plain libcurl ------------------------------------------------

struct FloorForm {
  // caFile reaches addCa through CURLOPT_SSL_CTX_DATA; fileContent is the XML read once, outside
  // the timing.
  std::string caFile;
  std::string fileContent;
};

// Returning size times count tells libcurl every byte was taken; any other value would abort the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Adds the extra CA to the store libcurl already built from the system trust; a load failure
// returns an error that fails the post.
CURLcode addCa(CURL*, void* sslContext, void* user) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  return X509_STORE_load_file(store, static_cast<const std::string*>(user)->c_str()) == 1 ? CURLE_OK
                                                                                         : CURLE_SSL_CACERT_BADFILE;
}

void addPart(curl_mime* mime, const char* name, const std::string& data, const char* type, const char* encoding,
             const char* fileName = nullptr) {
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_name(part, name);
  curl_mime_data(part, data.data(), data.size());
  if (fileName) curl_mime_filename(part, fileName);
  curl_mime_type(part, type);
  // The header list is handed over with ownership, so curl_mime_free frees it.
  curl_mime_headers(part, curl_slist_append(nullptr, encoding), 1);
}

// A new easy handle and MIME body per post, as THTTP does. Values are sent already
// quoted-printable: "Jos=C3=A9" is the UTF-8 of the name THTTP sends, and "a=3Db" is "a=b", since
// "=" encodes as =3D.
std::string floorPost(const std::string& url, FloorForm& form) {
  CURL* easy = curl_easy_init();
  curl_mime* mime = curl_mime_init(easy);
  const char* qp = "Content-Transfer-Encoding: quoted-printable";
  addPart(mime, "origem", "*Korvato*", "text/plain", qp);
  addPart(mime, "paciente", "Jos=C3=A9 da Silva", "text/plain", qp);
  addPart(mime, "exame", "HEMOGRAMA COMPLETO", "text/plain", qp);
  addPart(mime, "conta", "a=3Db", "text/plain", qp);
  addPart(mime, "lote.xml", form.fileContent, "text/xml; charset=us-ascii", "Content-Transfer-Encoding: binary",
          "lote.xml");
  // An empty Expect header keeps libcurl from waiting for a 100 Continue, which this server never
  // sends.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  headers = curl_slist_append(headers, "Content-Encoding: utf-8");
  std::string answer;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Minimum and maximum both TLS 1.3, matching the version THTTP has cached.
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_3) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
  curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));  // system trust from the CA folder
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &addCa);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &form.caFile);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
  CURLcode code = curl_easy_perform(easy);
  // The handle is cleaned up before the MIME body and headers it points to are freed.
  curl_easy_cleanup(easy);
  curl_mime_free(mime);
  curl_slist_free_all(headers);
  if (code != CURLE_OK) throw std::runtime_error(std::string("floor post: ") + curl_easy_strerror(code));
  return answer;
}

// --- THTTP ---------------------------------------------------------------------

std::string posterPost(const std::string& url, const std::string& filePath, const EnvironmentSettings& settings) {
  THTTP http("utf-8", settings);
  http.url = url;
  http.postFields.emplace_back("paciente", "Jos\xC3\xA9 da Silva");
  http.postFields.emplace_back("exame", "HEMOGRAMA COMPLETO");
  http.postFields.emplace_back("conta", "a=b");
  http.files = {filePath};
  return http.post();
}

// Posts run one after another; any answer other than "ok" throws, so a returned time covers only
// successful posts.
template <class Post>
double secondsFor(int posts, Post post) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < posts; ++i)
    if (post() != "ok") throw std::runtime_error("post failed");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The rounds are fixed; only the posts per round come from the command line.
  const int rounds = 10;
  const int postsPerRound = argc > 1 ? std::atoi(argv[1]) : 40;
  platform::http::CurlGlobal curl;

  std::string dir = (std::filesystem::temp_directory_path() / ("bench-post-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  std::string caFile = dir + "/server.pem";
  std::string xmlFile = dir + "/lote.xml";
  {
    std::ofstream xml(xmlFile, std::ios::binary);
    xml << "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<lote>\r\n";
    for (int i = 0; i < 40; ++i) xml << "  <exame id=\"" << i << "\">HEMOGRAMA COMPLETO</exame>\r\n";
    xml << "</lote>\r\n";
  }
  // The server certificate also serves as both sides' extra CA file.
  auto [key, cert] = makeCertificate(caFile);
  EnvironmentSettings settings;
  settings.extraCaFile = caFile;
  LoopbackHttpsServer server(key.get(), cert.get());
  std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/form";

  FloorForm floorForm{caFile, std::string()};
  {
    std::ifstream in(xmlFile, std::ios::binary);
    floorForm.fileContent.assign(std::istreambuf_iterator<char>(in), {});
  }

  // Warm-up: the first post probes and records TLS 1.3 for the address.
  if (posterPost(url, xmlFile, settings) != "ok") throw std::runtime_error("warm-up post failed");
  // Shows the first cache entry that the warm-up recorded; at throws if nothing was cached.
  std::printf("cached: %s\n", tlsVersionCache.entries().at(0).c_str());
  // The floor's first post also happens outside the timing, so neither side pays a first-time cost
  // in the rounds.
  floorPost(url, floorForm);

  double posterSeconds = 0, floorSeconds = 0;
  for (int round = 0; round < rounds; ++round) {
    // The floor runs first in every round, and the sums cover all rounds.
    floorSeconds += secondsFor(postsPerRound, [&] { return floorPost(url, floorForm); });
    posterSeconds += secondsFor(postsPerRound, [&] { return posterPost(url, xmlFile, settings); });
  }
  // With the defaults, 10 rounds of 40 posts give 400 posts per side.
  const double posts = static_cast<double>(rounds) * postsPerRound;
  std::printf("floor (plain libcurl): %8.1f posts/s  %8.1f us/post\n", posts / floorSeconds, 1e6 * floorSeconds / posts);
  std::printf("THTTP (cached TLS):    %8.1f posts/s  %8.1f us/post\n", posts / posterSeconds, 1e6 * posterSeconds / posts);
  // Both sides make the same number of posts, so the ratio of total times is the ratio per post.
  std::printf("ratio THTTP/floor per post: %.3f (goal <= 1.2)\n", posterSeconds / floorSeconds);
  std::filesystem::remove_all(dir);
  return 0;
}
