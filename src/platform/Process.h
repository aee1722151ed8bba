#pragma once
// Starting other programs. Both forms give the child the default signal mask
// and dispositions, whatever the calling thread has blocked (the service
// blocks its control signals in every thread).
#include <string>
#include <vector>

namespace platform {

// Runs a program found on PATH with the given arguments (argv[0] included)
// and waits for it. Its stdout and stderr are ours. Returns its exit status,
// -1 when it ended by a signal. Throws std::system_error naming the program
// when it could not be started (not found, not executable, no process left)
// or waited for.
int runAndWait(const std::vector<std::string>& argv);

// For a child between fork and exec (async-signal-safe): no signal blocked,
// every signal's action the default one, whatever the parent had set.
void resetSignalsForExec() noexcept;

// Starts a program (argv[0] is its full path) detached: in a session of its
// own, not a child of this process (double fork), stdin/stdout/stderr on
// /dev/null, every other descriptor closed. Does not wait for it. False when
// the first fork failed; whether the program itself started is not known.
bool startDetached(const std::vector<std::string>& argv);

}  // namespace platform
