/*
 * Starts the Python form server with posix_spawn, passing the options as flags, then polls until
 * the server writes its port into the record folder. The readers parse the server's "events" file
 * line by line. connections counts "connect" lines, and requests pairs each "request" line with
 * the TLS version recorded for its connection. The destructor sends SIGTERM and reaps the process.
 */
#include "support/TestServer.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn so the server inherits this process's environment.
extern char** environ;

namespace testing_support {

TestServer::TestServer(const ServerOptions& options) {
  // Any tls value other than "none" makes the URLs https.
  scheme_ = options.tls == "none" ? "http" : "https";
  std::vector<std::string> args = {"/usr/bin/python3", sourcePath("scripts/test-servers/form_server.py"),
                                   "--record", record_.path(), "--tls", options.tls,
                                   "--status", std::to_string(options.status)};
  // An empty value leaves out the flag as well as its value.
  auto add = [&args](const char* flag, const std::string& value) {
    if (!value.empty()) {
      args.push_back(flag);
      args.push_back(value);
    }
  };
  add("--cert", options.certFile);
  add("--key", options.keyFile);
  add("--body-file", options.bodyFile);
  add("--only-path", options.onlyPath);
  if (options.failHandshake) args.push_back("--fail-handshake");
  if (options.trickle) args.push_back("--trickle");
  if (options.bodySize >= 0) add("--body-size", std::to_string(options.bodySize));
  if (options.chunked) args.push_back("--chunked");

  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until posix_spawn returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start form_server.py");

  // Wait for the port file; give up when the server has ended.
  std::string portFile = record_ / "port";
  // Ends only when the port file appears or the server exits; there is no time limit.
  for (;;) {
    if (std::filesystem::exists(portFile)) {
      port_ = std::stoi(readBytes(portFile));
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // -1 keeps the destructor from signalling a process that has already been reaped.
      pid_ = -1;
      throw std::runtime_error("form_server.py ended before listening");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TestServer::~TestServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string TestServer::url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestServer::events() const {
  std::vector<std::string> lines;
  std::string file = record_ / "events";
  if (!std::filesystem::exists(file)) return lines;
  std::istringstream in(readBytes(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int TestServer::connections() const {
  int count = 0;
  for (const std::string& e : events())
    if (e.starts_with("connect ")) ++count;
  return count;
}

std::vector<RecordedRequest> TestServer::requests() const {
  std::map<int, std::string> versions;
  std::vector<RecordedRequest> found;
  for (const std::string& e : events()) {
    std::istringstream words(e);
    std::string kind;
    int connection = 0;
    // Lines begin with a kind and a connection number, e.g. "tls 2 TLSv1.3", then later "request 2
    // GET /form".
    words >> kind >> connection;
    if (kind == "tls") {
      words >> versions[connection];
    } else if (kind == "request") {
      RecordedRequest r;
      r.connection = connection;
      words >> r.method >> r.path;
      // operator[] gives an empty version for a connection without a tls line, as over plain http.
      r.tlsVersion = versions[connection];
      found.push_back(r);
    }
  }
  return found;
}

std::string TestServer::rawRequest(int connection) const {
  // Connection 1 reads "request-1.raw"; readBytes throws when that file does not exist.
  return readBytes(record_ / ("request-" + std::to_string(connection) + ".raw"));
}

int unusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding port 0 lets the kernel choose a free loopback port, which getsockname then reports.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);  // bound but never listening: connections are refused
  return ntohs(address.sin_port);
}

}  // namespace testing_support
