#pragma once
// The service log's lines also on standard error: for the journal, with the
// priority prefix (error lines as errors, the rest as information) and
// without the timestamp, which the journal adds itself; for a terminal, with
// the log's timestamp. In UTF-8 in both cases; elsewhere nothing. The log
// files are not touched by this.
#include <string>

// Whether a log message reports an error: the "...() -> Erro:" lines, the
// search and update errors, and the start's refusals.
bool isErrorMessage(const std::string& message);

// Starts echoing every writeLog line to standard error as described above.
void echoLogToStderr();
