#pragma once
// Control codes for the service thread, queued by the thread that receives
// them from the operating system.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace platform::servicehost {

enum class ControlCode { Stop, Pause, Continue, Shutdown };

class ControlQueue {
 public:
  void push(ControlCode code);
  // The oldest code, waiting at most `timeout` for one.
  std::optional<ControlCode> waitPopFor(std::chrono::milliseconds timeout);
  // The oldest code, if any.
  std::optional<ControlCode> tryPop();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ControlCode> codes_;
};

}  // namespace platform::servicehost
