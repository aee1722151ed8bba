// Fuzz target: the multipart body with quoted-printable text parts, as the
// HTTP client puts it on the wire. The input gives form fields (names made
// of name characters, values of any bytes) and file parts; the target posts
// the form to a loopback server of its own, reads the raw request back and
// checks it against the input:
//   - one Content-Length body, split by the announced boundary into exactly
//     the parts that were added, in order, with their names;
//   - each text part's content is quoted-printable as RFC 2045 wants it
//     (lines of at most 76 characters, only printable ASCII, no blank at a
//     line's end, "=" only in escapes and soft breaks) and decodes to the
//     value's exact bytes;
//   - each file part carries the file's bytes unchanged.
#include <arpa/inet.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/CurlGlobal.h"
#include "platform/http/HttpClient.h"
#include "platform/http/MultipartForm.h"

namespace {

using platform::http::MultipartForm;

// Serves keep-alive connections: reads each request whole, keeps its raw
// bytes for the target and answers 200 with an empty body.
class LoopbackServer {
 public:
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();  // lives as long as the fuzzing process
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/form"; }
  std::string takeRequest() {
    std::lock_guard lock(mutex_);
    return std::move(last_);
  }

 private:
  void serve() {
    for (;;) {
      int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      std::string buffer;
      while (readRequest(connection, buffer)) {
        static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        if (::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL) < 0) break;
      }
      ::close(connection);
    }
  }

  // One request from the connection (head and Content-Length body).
  bool readRequest(int connection, std::string& buffer) {
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
      if (!receive(connection, buffer)) return false;
    size_t bodyLength = 0;
    size_t at = buffer.find("\r\nContent-Length: ");
    if (at != std::string::npos && at < headEnd) bodyLength = std::stoul(buffer.substr(at + 18));
    while (buffer.size() < headEnd + 4 + bodyLength)
      if (!receive(connection, buffer)) return false;
    {
      std::lock_guard lock(mutex_);
      last_ = buffer.substr(0, headEnd + 4 + bodyLength);
    }
    buffer.erase(0, headEnd + 4 + bodyLength);
    return true;
  }

  static bool receive(int connection, std::string& buffer) {
    char chunk[65536];
    ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string last_;
};

struct Part {
  std::string name;
  bool file = false;
  std::string value;
};

void check(bool condition) {
  if (!condition) std::abort();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Checks the encoding rules and returns the decoded bytes.
std::string decodeStrictQuotedPrintable(const std::string& text) {
  std::string out;
  size_t lineStart = 0;
  for (;;) {
    size_t lineEnd = text.find("\r\n", lineStart);
    bool last = lineEnd == std::string::npos;
    if (last) lineEnd = text.size();
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    check(line.size() <= 76);
    bool soft = !line.empty() && line.back() == '=';
    if (soft) line.pop_back();
    // A blank may stand before a soft break, never at a line's real end.
    check(soft || line.empty() || (line.back() != ' ' && line.back() != '\t'));
    for (size_t i = 0; i < line.size(); ++i) {
      auto c = static_cast<unsigned char>(line[i]);
      check(c == ' ' || c == '\t' || (c >= 33 && c <= 126));
      if (c == '=') {
        check(i + 2 < line.size());
        int high = hexValue(line[i + 1]), low = hexValue(line[i + 2]);
        check(high >= 0 && low >= 0);
        out += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        out += static_cast<char>(c);
      }
    }
    if (last) {
      check(!soft);
      return out;
    }
    if (!soft) out += "\r\n";
    lineStart = lineEnd + 2;
  }
}

// Splits the request's body into parts and compares them with the form.
void checkRequest(const std::string& request, const std::vector<Part>& parts) {
  size_t headEnd = request.find("\r\n\r\n");
  check(headEnd != std::string::npos);
  std::string head = request.substr(0, headEnd + 2);
  std::string body = request.substr(headEnd + 4);
  check(head.find("\r\nTransfer-Encoding:") == std::string::npos);
  check(head.find("\r\nExpect:") == std::string::npos);
  size_t at = head.find("multipart/form-data; boundary=");
  check(at != std::string::npos);
  std::string boundary = head.substr(at + 30, head.find("\r\n", at) - at - 30);
  check(!boundary.empty());
  std::string delimiter = "--" + boundary;

  // The body: delimiter CRLF part (CRLF delimiter CRLF part)* CRLF delimiter "--" CRLF.
  check(body.compare(0, delimiter.size() + 2, delimiter + "\r\n") == 0);
  size_t position = delimiter.size() + 2;
  for (size_t i = 0; i < parts.size(); ++i) {
    size_t end = body.find("\r\n" + delimiter, position);
    check(end != std::string::npos);
    std::string part = body.substr(position, end - position);
    size_t partHeadEnd = part.find("\r\n\r\n");
    check(partHeadEnd != std::string::npos);
    std::string partHead = part.substr(0, partHeadEnd + 2);
    std::string content = part.substr(partHeadEnd + 4);
    check(partHead.find("name=\"" + parts[i].name + "\"") != std::string::npos);
    if (parts[i].file) {
      check(partHead.find("Content-Transfer-Encoding: binary\r\n") != std::string::npos);
      check(content == parts[i].value);
    } else {
      check(partHead.find("Content-Type: text/plain\r\n") != std::string::npos);
      check(partHead.find("Content-Transfer-Encoding: quoted-printable\r\n") != std::string::npos);
      check(decodeStrictQuotedPrintable(content) == parts[i].value);
    }
    position = end + 2 + delimiter.size();
    check(body.compare(position, 2, "\r\n") == 0 || (i + 1 == parts.size() && body.compare(position, 2, "--") == 0));
    position += 2;
  }
  check(body.compare(position - 2, std::string::npos, "--\r\n") == 0);
}

std::string nameFrom(FuzzedDataProvider& input) {
  static constexpr char kNameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
  std::string name(1, 'f');
  for (size_t n = input.ConsumeIntegralInRange(0, 12); n > 0; --n)
    name += kNameChars[input.ConsumeIntegralInRange<size_t>(0, sizeof kNameChars - 2)];
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::http::CurlGlobal curl;
  static LoopbackServer server;
  static platform::http::HttpClient client;  // one client: its connection is reused

  FuzzedDataProvider input(data, size);
  std::vector<Part> parts{{"origem", false, "*Korvato*"}};
  MultipartForm form;
  form.addText("origem", "*Korvato*");
  while (input.remaining_bytes() > 0 && parts.size() < 8) {
    Part part;
    part.file = input.ConsumeIntegralInRange(0, 3) == 0;
    part.name = nameFrom(input);
    part.value = input.ConsumeRandomLengthString(2048);
    if (part.file)
      form.addFile(part.name, part.name, "text/xml; charset=us-ascii", part.value);
    else
      form.addText(part.name, part.value);
    parts.push_back(std::move(part));
  }
  std::string answer;
  client.post(server.url(), form, answer);  // a failure throws: a finding
  checkRequest(server.takeRequest(), parts);
  return 0;
}
