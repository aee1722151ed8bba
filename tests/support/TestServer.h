#pragma once
// A loopback server (scripts/test-servers/form_server.py) run for one test:
// started by the constructor, stopped by the destructor. What it saw is read
// from its record folder; every event is recorded before the client can see
// the outcome it belongs to, so after a request returns its events are there.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testing_support {

struct ServerOptions {
  std::string tls = "none";  // "none", "1.2", "1.3" or "any"
  std::string certFile, keyFile;
  bool failHandshake = false;  // plain TCP: every ClientHello gets an alert
  int status = 200;
  std::string bodyFile;  // body of 200 answers
  std::string onlyPath;  // 404 for other paths
  bool trickle = false;  // 200 head, then two body bytes a second without end
  long long bodySize = -1;  // when set: a generated body of this many bytes
  bool chunked = false;     // the generated body without a Content-Length
};

struct RecordedRequest {
  int connection = 0;
  std::string method, path;
  std::string tlsVersion;  // "TLSv1.2", "TLSv1.3", empty over plain http
};

class TestServer {
 public:
  explicit TestServer(const ServerOptions& options);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path (or https).
  std::string url(const std::string& path) const;

  std::vector<std::string> events() const;
  int connections() const;
  std::vector<RecordedRequest> requests() const;
  // The raw bytes of the request read on a connection.
  std::string rawRequest(int connection) const;

 private:
  TempDir record_;
  std::string scheme_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback port on which nothing listens.
int unusedPort();

}  // namespace testing_support
