/*
 * Keeps the log newest first. Each write reads the old content, puts the stamped line and CR LF in
 * front of it, and replaces the file whole through an atomic write. logTimestamp builds the stamp
 * from the local clock and the regional separators.
 */
#include "config/ULog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/Ansi.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/RegionalSettings.h"
#include "platform/TextLines.h"
#include "platform/UniqueFd.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

[[noreturn]] void throwFileError(int err, const std::string& path) {
  throw std::system_error(err, std::generic_category(), path);
}

// A number with leading zeros up to the width.
std::string padded(int number, int width) {
  char text[16];
  // The star takes the width from the arguments: 7 with width 2 gives "07", and a wider number is
  // not cut.
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

}  // namespace

std::string logTimestamp() {
  const auto regional = platform::regionalSettings();
  const std::string& date = regional.dateSeparator;
  const std::string& time = regional.timeSeparator;
  auto now = platform::localNow();
  return padded(now.day, 2) + date + padded(now.month, 2) + date + padded(now.year, 4) + " " + padded(now.hour, 2) +
         time + padded(now.minute, 2) + time + padded(now.second, 2);
}

TLog::TLog(std::string fileName_, int32_t maxSize_) : fileName(std::move(fileName_)), maxSize(maxSize_) {}

int64_t TLog::getFileSize(const std::string& name) {
  struct stat st{};
  if (::stat(name.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void TLog::write(const std::string& message) {
  std::string line;
  // The whole line goes to Windows-1252, the locale's separators included.
  if (!message.empty()) line = platform::utf8ToAnsi(logTimestamp() + "\t" + message);

  // One look at the file gives its presence, its size against the limit
  // and the access rights the rewritten log keeps.
  std::string old;
  struct stat st{};
  bool existed = ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A file at or over maxSize is not read, so old stays empty and the log restarts with the new
  // line. A missing path, or one that is not a regular file, is not read either.
  if (existed && static_cast<int64_t>(st.st_size) < static_cast<int64_t>(maxSize)) {
    platform::UniqueFd in(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) throwFileError(errno, fileName);
    old = platform::readAll(in.get(), fileName);
  }
  std::string storage;
  std::string_view oldLines = platform::crlfLines(old, storage);

  platform::AtomicWriteOptions options;
  if (existed) {
    // Keeps the permission and special bits of the old file. A new log takes the options'
    // defaults.
    options.mode = st.st_mode & 07777;
    options.exactMode = true;
  }
  platform::writeFileAtomically(fileName, {line, kCrLf, oldLines}, options);
}
