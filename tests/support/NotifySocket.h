#pragma once
// The receiving end of the sd_notify protocol, as systemd provides it to a
// Type=notify service: a datagram socket whose path goes into NOTIFY_SOCKET.
#include <chrono>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "support/TempDir.h"

namespace testing_support {

class NotifySocket {
 public:
  NotifySocket();
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  // The value for NOTIFY_SOCKET.
  const std::string& path() const { return path_; }
  // Receives messages until one contains `text` (a line such as
  // "STATUS=Paused") or the time-out passes. Messages received before
  // that one stay in the history.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout);
  // The same for a line that begins with `prefix`.
  bool waitForLineStartingWith(const std::string& prefix, std::chrono::milliseconds timeout);
  // Every message received so far, oldest first.
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  bool receiveOne(std::chrono::milliseconds timeout);
  bool waitForLine(const std::string& text, bool prefix, std::chrono::milliseconds timeout);

  TempDir dir_;
  std::string path_;
  platform::UniqueFd fd_;
  size_t seen_ = 0;  // messages already matched by waitFor
  std::vector<std::string> messages_;
};

}  // namespace testing_support
