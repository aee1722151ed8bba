/*
 * Classifies log messages as errors and installs a log echo that writes each message to stderr in
 * the form its target needs: journal lines with a priority, or terminal lines with the log's
 * timestamp.
 */
#include "service/LogConsole.h"

#include "log/ProcessLog.h"
#include "log/ULog.h"
#include "platform/StderrLog.h"

bool isErrorMessage(const std::string& message) {
  // These match anywhere in the message, so "Erro:" and "erros" both count.
  for (const char* marker : {"Erro", "erro"})
    if (message.find(marker) != std::string::npos) return true;
  // These two phrases count only at the message's start (rfind from 0).
  for (const char* start : {"Não é possível", "Não existe arquivo"})
    if (message.rfind(start, 0) == 0) return true;
  return false;
}

void echoLogToStderr() {
  switch (platform::stderrTarget()) {
    case platform::StderrTarget::Journal:
      setLogEcho([](const std::string& message) {
        auto priority = isErrorMessage(message) ? platform::LogPriority::Error : platform::LogPriority::Info;
        platform::writeToStderr(platform::journalLines(message, priority));
      });
      break;
    case platform::StderrTarget::Terminal:
      // An empty message is an empty line, as in the file.
      setLogEcho([](const std::string& message) {
        platform::writeToStderr(message.empty() ? "\n" : platform::terminalLines(logTimestamp() + "\t" + message));
      });
      break;
    // No echo is installed for any other target.
    case platform::StderrTarget::Other: break;
  }
}
