#pragma once
// The process log function. Every layer writes its lines through writeLog;
// the application context installs its service log here when it is created
// and removes it when it ends. Without an installed log a message is dropped.
//
// No lock: the phases that write (module creation, the service thread, the
// staged-executable check) never overlap.
#include <functional>
#include <string>

class TLog;

// Writes one line to the installed log; dropped while none is installed.
// Errors of the log write reach the caller.
void writeLog(const std::string& message);

// Makes `log` the target of writeLog until removeProcessLog(log).
void installProcessLog(TLog& log);
// Stops writing to `log`; does nothing when another log is installed.
void removeProcessLog(const TLog& log);

// Observer of writeLog: receives every message as it is written, also when
// the file write then fails (the operator commands print them). Empty to stop observing.
void setLogEcho(std::function<void(const std::string&)> echo);

// While it lives, `watch` also receives every message written through
// writeLog, beside the echo (the service module reads the reason of a
// failed start from it). One at a time.
class LogWatch {
 public:
  explicit LogWatch(std::function<void(const std::string&)> watch);
  ~LogWatch();
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;
};
