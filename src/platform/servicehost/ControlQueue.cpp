/*
 * Keeps control codes first in, first out under one mutex; push wakes one waiting consumer.
 */
#include "platform/servicehost/ControlQueue.h"

namespace platform::servicehost {

void ControlQueue::push(ControlCode code) {
  {
    std::lock_guard lock(mutex_);
    codes_.push_back(code);
  }
  // Notifying after the lock is released lets the woken thread take the mutex at once.
  ready_.notify_one();
}

std::optional<ControlCode> ControlQueue::waitPopFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wake-ups and codes pushed before the wait began; the result is
  // nullopt only when the queue is still empty at the timeout.
  if (!ready_.wait_for(lock, timeout, [this] { return !codes_.empty(); })) return std::nullopt;
  ControlCode code = codes_.front();
  codes_.pop_front();
  return code;
}

std::optional<ControlCode> ControlQueue::tryPop() {
  std::lock_guard lock(mutex_);
  if (codes_.empty()) return std::nullopt;
  ControlCode code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace platform::servicehost
