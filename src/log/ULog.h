#pragma once
// Newest-first text log with a size limit. Lines are "dd/mm/yyyy hh:nn:ss",
// a TAB and the message (Windows-1252 bytes), each ended by CR LF; an empty
// message is an empty line. Errors of the file system reach the caller.
#include <chrono>
#include <cstdint>
#include <string>

// Whether a write excludes the other writers of the log's folder.
enum class LogLocking {
  Folder,  // always, in the system
  None,    // for measuring what the lock costs
};

class TLog {
 public:
  TLog(std::string fileName, int32_t maxSize);

  // Adds one line at the top of the file. A file at or over maxSize starts
  // over with the new line. The new content is written to a file beside the
  // log that takes the log's name only when complete, with the old log's
  // access rights, owner and group (as far as the writer may set them), so
  // a failed or killed write leaves the previous log whole.
  //
  // Every writer, in any process, holds the lock of the log's folder from
  // reading the log to replacing it, so no writer loses another's line. A
  // writer that does not get the lock within kLockWait writes all the same
  // (a stuck holder must not stop the service) and says so on the system
  // report.
  //
  // Only a regular file is read or replaced: a symbolic link or anything
  // else at the log's name is an error. Throws std::system_error.
  void write(const std::string& message, LogLocking locking = LogLocking::Folder);

  static constexpr std::chrono::milliseconds kLockWait{2000};

  // Size of a file in bytes, -1 when there is none. A named operation of
  // the log; write itself reads the size from the file it opened (fstatat),
  // so that the name cannot change between the look and the read.
  static int64_t getFileSize(const std::string& fileName);

  const std::string fileName;
  const int32_t maxSize;

 private:
  // Temporaries of writers killed part-way are cleared once per log object,
  // at its first locked write: a leftover never blocks a write, so walking
  // the folder at every line would be work for nothing.
  bool leftoversCleared_ = false;
};

// "dd/mm/yyyy hh:nn:ss" of now on the 24-hour clock, with the locale's date
// and time separators (whole characters, UTF-8).
std::string logTimestamp();
