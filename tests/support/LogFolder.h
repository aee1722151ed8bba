#pragma once
// A temporary folder with a Logs/ folder, as beside the executable, and
// readers of the service log and the connection's log in it.
#include <string>
#include <vector>

#include "platform/Windows1252.h"
#include "platform/FileSystem.h"
#include "platform/TextLines.h"
#include "support/LogMessages.h"
#include "support/TempDir.h"

namespace testing_support {

class LogFolder {
 public:
  LogFolder() { platform::createFolder(dir / "Logs"); }

  const std::string& basePath() const { return dir.path(); }

  // Messages of the service log, oldest first, timestamps removed, UTF-8.
  std::vector<std::string> messages() const {
    std::string path = dir / "Logs/zurivezazoro.txt";
    if (!platform::fileExists(path)) return {};
    auto newestFirst = logMessagesNewestFirst(readBytes(path));
    return {newestFirst.rbegin(), newestFirst.rend()};
  }

  // Whole log content in UTF-8 with every line break as CR LF (the log
  // itself normalises older entries that way once a newer one is written);
  // empty when the log does not exist.
  std::string serviceLog() const { return contentOf(dir / "Logs/zurivezazoro.txt"); }
  std::string connectionLog() const { return contentOf(dir / "Logs/myDB.txt"); }

  TempDir dir;

 private:
  static std::string contentOf(const std::string& path) {
    if (!platform::fileExists(path)) return {};
    std::string storage;
    return std::string(platform::crlfLines(platform::windows1252ToUtf8(readBytes(path)), storage));
  }
};

}  // namespace testing_support
