#pragma once
// Shared pieces of the database-layer tests: an application context whose
// executable sits in a temporary folder (so the service log and the
// connection's log land there), and counting of log entries.
#include <memory>
#include <string>

#include "config/ULog.h"
#include "platform/Ansi.h"
#include "platform/FileSystem.h"
#include "service/UGlobal.h"
#include "support/TempDir.h"

namespace testing_support {

// Line breaks of a message as they stand in a log once normalised.
inline std::string normalized(const std::string& text) {
  std::string storage;
  return std::string(normalizeLogLines(text, storage));
}

class ServiceContext {
 public:
  ServiceContext() {
    platform::createFolder(dir_ / "Logs");
    global = std::make_unique<TGlobal>(dir_ / "zurivezazoro");
  }
  ~ServiceContext() { global.reset(); }
  ServiceContext(const ServiceContext&) = delete;
  ServiceContext& operator=(const ServiceContext&) = delete;

  const std::string& basePath() const { return dir_.path(); }
  // Whole log content in UTF-8 with every line break as CR LF (the log
  // itself normalises older entries that way once a newer one is written);
  // empty when the log does not exist.
  std::string serviceLog() const { return contentOf(global->logPath); }
  std::string connectionLog() const { return contentOf(dir_ / "Logs/myDB.txt"); }

 private:
  static std::string contentOf(const std::string& path) {
    return platform::fileExists(path) ? normalized(platform::ansiToUtf8(readBytes(path))) : std::string();
  }
  TempDir dir_;
};

// Number of log entries whose message is exactly `message`.
inline int entries(const std::string& log, const std::string& message) {
  std::string needle = "\t" + normalized(message);
  int n = 0;
  for (size_t pos = 0; (pos = log.find(needle, pos)) != std::string::npos; pos += needle.size()) ++n;
  return n;
}

// The text that stands in the log for a message beginning with `prefix`.
inline std::string entryNeedle(const std::string& prefix) {
  std::string needle = "\t" + normalized(prefix);
  if (!prefix.empty() && prefix.back() != '\n' && prefix.back() != '\r') needle.resize(needle.size() - 2);
  return needle;
}

// Position of the newest entry whose message starts with `prefix` (npos if none).
inline size_t entryAt(const std::string& log, const std::string& prefix) { return log.find(entryNeedle(prefix)); }

// Number of log entries whose message starts with `prefix`.
inline int entriesStartingWith(const std::string& log, const std::string& prefix) {
  std::string needle = entryNeedle(prefix);
  int n = 0;
  for (size_t pos = 0; (pos = log.find(needle, pos)) != std::string::npos; pos += needle.size()) ++n;
  return n;
}

}  // namespace testing_support
