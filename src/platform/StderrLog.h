#pragma once
// Standard error as a log channel: the journal when systemd connected it,
// a terminal, or anything else.
#include <string>
#include <string_view>

namespace platform {

enum class StderrTarget { Journal, Terminal, Other };

// The journal when JOURNAL_STREAM names the device and inode of standard
// error (systemd sets it for a service whose output goes to the journal).
StderrTarget stderrTarget();

// Priorities of the sd-daemon prefixes ("<3>", "<6>").
enum class LogPriority { Error = 3, Info = 6 };

// Text for the journal's stream: every line (CR, LF and CR LF end a line)
// with the priority prefix, so that a line break inside a message does not
// start an entry without one. An empty text is one empty entry.
std::string journalLines(std::string_view text, LogPriority priority);

// The text as lines for a terminal: CR, LF and CR LF become one LF, and the
// text ends with one.
std::string terminalLines(std::string_view text);

// Writes all bytes to standard error; a failed write is dropped (the file
// log is the record).
void writeToStderr(std::string_view bytes);

}  // namespace platform
