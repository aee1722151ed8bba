#include "ZipExtract.h"

#include <zip.h>

#include <exception>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "platform/UniqueFd.h"

namespace korvato {
namespace {

// Upper bound of an unpacked library: guards against archives that inflate
// without end (the entry is held in memory before it is written).
constexpr zip_uint64_t kMaxEntrySize = 256ull << 20;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

}  // namespace

ExtractResult extractEntry(const std::string& archivePath, const std::string& entryName, const std::string& target) {
  if (archivePath.empty() || entryName.empty() || target.empty()) return kBadArguments;
  if (!platform::fileExists(archivePath)) return kArchiveMissing;

  // Opened here, without waiting on a FIFO that took the file's place, and
  // handed to libzip only as a regular file.
  platform::UniqueFd fd;
  try {
    fd = platform::openRegularForReading(archivePath);
  } catch (const std::exception&) {
    return kArchiveUnreadable;
  }
  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_fdopen(fd.get(), 0, &error));
  if (!archive) return kArchiveUnreadable;
  static_cast<void>(fd.release());  // closed by libzip with the archive
  zip_int64_t index = zip_name_locate(archive.get(), entryName.c_str(), ZIP_FL_NODIR);
  if (index < 0) return kEntryMissing;
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
    return kArchiveUnreadable;
  if (info.size > kMaxEntrySize) return kEntryTooLarge;

  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!entry) return kArchiveUnreadable;
  std::string content;
  std::vector<char> buffer(1 << 16);
  // Read up to the end, where libzip checks the entry's CRC.
  for (zip_int64_t n; (n = zip_fread(entry.get(), buffer.data(), buffer.size())) != 0;) {
    if (n < 0 || content.size() + static_cast<zip_uint64_t>(n) > info.size) return kArchiveUnreadable;
    content.append(buffer.data(), static_cast<size_t>(n));
  }

  try {
    platform::writeFileAtomically(target, {content}, {.mode = 0644, .exactMode = true, .replace = false});
  } catch (const std::system_error& e) {
    return e.code() == std::errc::file_exists ? kTargetExists : kWriteFailed;
  }
  return kExtracted;
}

}  // namespace korvato
