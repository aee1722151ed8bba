#include "log/ProcessLog.h"

#include <utility>

#include "log/ULog.h"

namespace {
TLog* installedLog = nullptr;  // not owned: the context that installed it owns it
std::function<void(const std::string&)> logEcho;
std::function<void(const std::string&)> logWatch;
}  // namespace

void writeLog(const std::string& message) {
  if (!installedLog) return;
  // Echoed first: when the file cannot be written, the operator or the
  // journal still sees what the line was about.
  if (logEcho) logEcho(message);
  if (logWatch) logWatch(message);
  installedLog->write(message);
}

void installProcessLog(TLog& log) { installedLog = &log; }

void removeProcessLog(const TLog& log) {
  if (installedLog == &log) installedLog = nullptr;
}

void setLogEcho(std::function<void(const std::string&)> echo) { logEcho = std::move(echo); }

LogWatch::LogWatch(std::function<void(const std::string&)> watch) { logWatch = std::move(watch); }

LogWatch::~LogWatch() { logWatch = nullptr; }
