/*
 * Adds a line at the top of a size-limited text log by writing the whole file again atomically:
 * the new line, CR LF, then the old content unless the file has reached maxSize. write opens the
 * log's folder once and does every look, read and replace relative to that descriptor, under the
 * folder lock when asked. The replacement keeps the old file's rights, owner and group.
 * logTimestamp formats the local time with the regional separators.
 */
#include "log/ULog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/Windows1252.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "platform/RegionalSettings.h"
#include "platform/SystemReport.h"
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
  // "%0*d" pads to the given width with zeros: 7 at width 2 gives "07", and 987 at width 4 gives
  // "0987".
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

[[noreturn]] void throwNotRegular(mode_t mode, const std::string& path) {
  // The errno names the kind found: ELOOP for a symbolic link, EISDIR for a folder, EINVAL for
  // anything else.
  int err = S_ISLNK(mode) ? ELOOP : S_ISDIR(mode) ? EISDIR : EINVAL;
  throw std::system_error(err, std::generic_category(), path + " is not a regular file");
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

// stat follows symbolic links, unlike the lstat-style look in write.
int64_t TLog::getFileSize(const std::string& name) {
  struct stat st{};
  if (::stat(name.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void TLog::write(const std::string& message, LogLocking locking) {
  std::string line;
  // The whole line goes to Windows-1252, the locale's separators included.
  if (!message.empty()) line = platform::utf8ToAnsi(logTimestamp() + "\t" + message);

  std::string folderPath = platform::folderOf(fileName);
  const std::string name = platform::fileNameOf(fileName);
  // A bare file name has no folder part, so the current folder is used.
  platform::UniqueFd folder = platform::openFolder(folderPath.empty() ? "." : folderPath, fileName);
  if (locking == LogLocking::Folder) {
    platform::LockResult lock = platform::lockFolder(folder.get(), kLockWait);
    // Leftovers are removed only while the lock is held, when no other locking writer can be
    // part-way through its own temporary.
    if (lock.locked && !leftoversCleared_) {
      platform::removeLeftoverTemporaries(folder.get(), name);
      leftoversCleared_ = true;
    } else if (!lock.locked) {
      // A missed lock is reported, and the write goes ahead without it.
      platform::reportToSystem("Log " + fileName + ": " + lock.reason + "; the line is written without the lock");
    }
  }

  // One look at the name gives the kind of file, its size against the limit
  // and the access rights, owner and group the rewritten log keeps.
  struct stat st{};
  bool existed = ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // ENOENT means a first write that creates the file; any other failure of the look throws.
  if (!existed && errno != ENOENT) throwFileError(errno, fileName);
  if (existed && !S_ISREG(st.st_mode)) throwNotRegular(st.st_mode, fileName);
  std::string old;
  // A file at or over the limit is not read, so it restarts with the new line alone. For example,
  // with maxSize 1000 and a 1000-byte file, old stays empty.
  if (existed && static_cast<int64_t>(st.st_size) < static_cast<int64_t>(maxSize)) {
    // O_NOFOLLOW and the second look close the gap in which something else
    // could have been put at the name.
    platform::UniqueFd in(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in) throwFileError(errno, fileName);
    if (::fstat(in.get(), &st) != 0) throwFileError(errno, fileName);
    if (!S_ISREG(st.st_mode)) throwNotRegular(st.st_mode, fileName);
    old = platform::readAll(in.get(), fileName);
  }
  std::string storage;
  // The view may point into old or storage, so both must live until the write below.
  std::string_view oldLines = platform::crlfLines(old, storage);

  platform::AtomicWriteOptions options;
  if (existed) {
    // All permission bits, setuid and sticky included, are copied. exactMode makes them apply
    // regardless of the umask. A new log gets the default mode.
    options.mode = st.st_mode & 07777;
    options.exactMode = true;
    options.owner = st.st_uid;
    options.group = st.st_gid;
  }
  // Newest first: the new line, CR LF, then the earlier lines.
  platform::writeFileAtomicallyAt(folder.get(), name, fileName, {line, kCrLf, oldLines}, options);
}
