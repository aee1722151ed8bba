/*
 * Implements the web test helpers: stderr redirected into a temporary file, an environment
 * variable set for one scope, a service log installed as the process log, and a substring counter.
 * Each helper keeps its change while it lives and undoes it in its destructor. StderrCapture can
 * end early through text(), and after that its destructor does nothing.
 */
#include "WebTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "config/ProcessLog.h"

namespace web_test {

StderrCapture::StderrCapture() {
  // Flushing first keeps output buffered before the capture out of the file.
  std::fflush(stderr);
  int file = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) throw std::runtime_error("cannot capture stderr");
  // saved_ holds a duplicate of the original descriptor 2 for restore.
  saved_ = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
}

StderrCapture::~StderrCapture() { restore(); }

void StderrCapture::restore() {
  // A saved_ of -1 means already restored, so text() followed by the destructor restores once.
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  saved_ = -1;
}

std::string StderrCapture::text() {
  restore();
  return testing_support::readBytes(dir_ / "stderr");
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The old value is copied before setenv can replace it; an unset variable is later removed
  // again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedServiceLog::ScopedServiceLog() {
  std::filesystem::create_directory(dir_ / "Logs");
  installProcessLog(log_);
}

ScopedServiceLog::~ScopedServiceLog() { removeProcessLog(log_); }

std::string ScopedServiceLog::content() const {
  // This is the path the TLog member was built with; if nothing was written, the file does not
  // exist and the result is empty.
  std::string file = dir_ / "Logs/zurivezazoro.txt";
  return std::filesystem::exists(file) ? testing_support::readBytes(file) : std::string();
}

size_t occurrences(const std::string& text, const std::string& needle) {
  size_t count = 0;
  // The search resumes after the whole match, so "aa" occurs once in "aaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

}  // namespace web_test
