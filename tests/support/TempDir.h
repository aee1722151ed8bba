#pragma once
// Test helpers: a temporary folder removed at the end of the test,
// whole-file reads and writes, and the count of a folder's entries.
#include <cstddef>
#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Folder path with a trailing '/'.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
// Number of entries (of any kind) directly in a folder.
size_t entriesIn(const std::string& folder);
// Runs a shell command, returns its exit status; output goes to the test log.
int runShell(const std::string& command);
// Path of a file of the source tree / build tree.
std::string sourcePath(const std::string& relative);
std::string buildPath(const std::string& relative);

}  // namespace testing_support
