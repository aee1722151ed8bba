/*
 * Binds a Unix datagram socket inside a temporary folder and stores each datagram received as one
 * message. A wait first scans the stored messages from seen_ onward, then receives more until the
 * deadline. Each message is therefore tested once, and a message matched by one wait is not
 * matched again by the next.
 */
#include "support/NotifySocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

// True when a newline-separated line of `message` equals `line` or, with `prefix`, starts with it.
// For example, "READY=1\nSTATUS=Paused" has a line starting with "STATUS=".
bool hasLine(const std::string& message, const std::string& line, bool prefix) {
  size_t pos = 0;
  while (pos <= message.size()) {
    size_t end = message.find('\n', pos);
    if (end == std::string::npos) end = message.size();
    size_t length = prefix ? std::min(end - pos, line.size()) : end - pos;
    if (message.compare(pos, length, line) == 0) return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace

NotifySocket::NotifySocket() : path_(dir_ / "notify"), fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  if (!fd_) throw std::runtime_error("socket failed");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for the path plus its terminating null.
  if (path_.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
}

bool NotifySocket::receiveOne(std::chrono::milliseconds timeout) {
  pollfd p{fd_.get(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[4096];
  ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
  if (n < 0) return false;
  messages_.emplace_back(buffer, static_cast<size_t>(n));
  return true;
}

bool NotifySocket::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
  return waitForLine(text, false, timeout);
}

bool NotifySocket::waitForLineStartingWith(const std::string& prefix, std::chrono::milliseconds timeout) {
  return waitForLine(prefix, true, timeout);
}

bool NotifySocket::waitForLine(const std::string& text, bool prefix, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (seen_ < messages_.size())
      if (hasLine(messages_[seen_++], text, prefix)) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The result is ignored: a timed-out or failed receive just goes round to check the deadline
    // again.
    receiveOne(left);
  }
}

}  // namespace testing_support
