#pragma once
// Control codes arrive as signals: SIGTERM, SIGINT and SIGHUP (the
// controlling terminal went away) stop the service,
// SIGUSR1 pauses it, SIGUSR2 continues it, SIGPWR shuts it down (ends it
// without its stop handler). The signals are blocked in every thread and
// taken with sigwait by one thread of their own, which only queues the codes.
#include <signal.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/servicehost/ControlQueue.h"

namespace platform::servicehost {

// The set of control signals.
sigset_t controlSignals();

// Blocks the control signals in the calling thread and returns the mask it
// had before. Call it first thing in main: threads inherit the mask, so no
// thread ever runs a default action (ending the process) for them, and a
// signal sent while the process starts waits for the signal thread.
sigset_t blockControlSignals();

// The control code a signal carries, if any.
std::optional<ControlCode> controlCodeOf(int signal);

// The thread that waits for control signals and queues their codes; stopped
// and joined when the object ends. The control signals must be blocked
// before it is created.
class SignalThread {
 public:
  explicit SignalThread(ControlQueue& queue);
  ~SignalThread();
  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;

 private:
  void run(ControlQueue& queue);

  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace platform::servicehost
