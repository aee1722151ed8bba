/*
 * Creates a uniquely named folder under the system temporary directory with mkdtemp and removes
 * it, with its contents, on destruction. The free functions read and write whole files, count
 * entries and run shell commands.
 */
#include "support/TempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zuri-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  // The trailing '/' lets operator/ join names by plain concatenation.
  path_ = tmpl + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(path_, ec);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

size_t entriesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

int runShell(const std::string& command) {
  int status = std::system(command.c_str());
  // A command ended by a signal gives -1 rather than an exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ZURI_SOURCE_DIR and ZURI_BINARY_DIR must be defined as string literals when this file is
// compiled.
std::string sourcePath(const std::string& relative) { return std::string(ZURI_SOURCE_DIR) + "/" + relative; }
std::string buildPath(const std::string& relative) { return std::string(ZURI_BINARY_DIR) + "/" + relative; }

}  // namespace testing_support
