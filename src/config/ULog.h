#pragma once
// Newest-first text log with a size limit. Lines are "dd/mm/yyyy hh:nn:ss",
// a TAB and the message (Windows-1252 bytes), each ended by CR LF; an empty
// message is an empty line. Errors of the file system reach the caller.
#include <cstdint>
#include <string>

class TLog {
 public:
  TLog(std::string fileName, int32_t maxSize);

  // Adds one line at the top of the file. A file at or over maxSize starts
  // over with the new line. The new content is written to a temporary file
  // beside the log and renamed over it, so a failed write leaves the
  // previous log whole. Throws std::system_error.
  void write(const std::string& message);

  // Size of a file in bytes, -1 when there is none.
  static int64_t getFileSize(const std::string& fileName);

  const std::string fileName;
  const int32_t maxSize;
};

// "dd/mm/yyyy hh:nn:ss" of now on the 24-hour clock, with the locale's date
// and time separators (whole characters, UTF-8).
std::string logTimestamp();
