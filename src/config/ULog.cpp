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

}  // namespace

std::string logTimestamp() {
  const platform::RegionalSettings regional = platform::regionalSettings();
  auto now = platform::localNow();
  char text[40];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%04d %02d%c%02d%c%02d", now.day, regional.dateSeparator, now.month,
                regional.dateSeparator, now.year, now.hour, regional.timeSeparator, now.minute,
                regional.timeSeparator, now.second);
  return text;
}

TLog::TLog(std::string fileName_, int32_t maxSize_) : fileName(std::move(fileName_)), maxSize(maxSize_) {}

int64_t TLog::getFileSize(const std::string& name) {
  struct stat st{};
  if (::stat(name.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void TLog::write(const std::string& message) {
  std::string line;
  if (!message.empty()) line = logTimestamp() + "\t" + platform::utf8ToAnsi(message);

  // One look at the file gives its presence, its size against the limit
  // and the access rights the rewritten log keeps.
  std::string old;
  struct stat st{};
  bool existed = ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (existed && static_cast<int64_t>(st.st_size) < static_cast<int64_t>(maxSize)) {
    platform::UniqueFd in(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) throwFileError(errno, fileName);
    old = platform::readAll(in.get(), fileName);
  }
  std::string storage;
  std::string_view oldLines = platform::crlfLines(old, storage);

  platform::AtomicWriteOptions options;
  if (existed) {
    options.mode = st.st_mode & 07777;
    options.exactMode = true;
  }
  platform::writeFileAtomically(fileName, {line, kCrLf, oldLines}, options);
}
