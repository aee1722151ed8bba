/*
 * Builds the set of six control signals and maps each to a control code. A dedicated thread takes
 * them with sigwait and pushes their codes onto the queue. The set must be blocked first, so that
 * sigwait receives the signals rather than their default actions.
 */
#include "platform/servicehost/ControlSignals.h"

#include <pthread.h>

namespace platform::servicehost {

sigset_t controlSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGPWR}) sigaddset(&set, s);
  return set;
}

sigset_t blockControlSignals() {
  sigset_t set = controlSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &set, &previous);
  return previous;
}

std::optional<ControlCode> controlCodeOf(int signal) {
  switch (signal) {
    case SIGTERM:
    case SIGINT:
    case SIGHUP: return ControlCode::Stop;
    case SIGUSR1: return ControlCode::Pause;
    case SIGUSR2: return ControlCode::Continue;
    case SIGPWR: return ControlCode::Shutdown;
    default: return std::nullopt;
  }
}

// quit_ is declared before thread_, so it is initialised before run starts on the new thread.
SignalThread::SignalThread(ControlQueue& queue) : thread_([this, &queue] { run(queue); }) {}

SignalThread::~SignalThread() {
  // A control signal aimed at this thread alone wakes its sigwait; the quit
  // flag tells it that this one is not a request.
  quit_ = true;
  ::pthread_kill(thread_.native_handle(), SIGUSR2);
  thread_.join();
}

void SignalThread::run(ControlQueue& queue) {
  sigset_t set = controlSignals();
  for (;;) {
    int signal = 0;
    int err = ::sigwait(&set, &signal);
    // quit_ is checked before the signal, so neither the wake-up SIGUSR2 nor any signal arriving
    // after the destructor began is queued.
    if (quit_) return;
    // A failed sigwait is simply retried.
    if (err != 0) continue;
    if (auto code = controlCodeOf(signal)) queue.push(*code);
  }
}

}  // namespace platform::servicehost
