/*
 * Extracts one named entry of a zip archive to a target path that must not yet exist. The entry is
 * streamed in 64 KiB chunks into a temporary file in the target's folder, then hard-linked to the
 * target, so the target appears only with its complete content. Once the temporary file is
 * created, its name is removed on every return. Each failure maps to one ExtractResult code.
 */
#include "ZipExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace korvato {
namespace {

// Upper bound of an unpacked library: guards against archives that inflate
// without end.
constexpr zip_uint64_t kMaxEntrySize = 256ull << 20;

// zip_discard closes the read-only archive without writing anything back.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// A temporary file beside the target, removed unless kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    auto slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    path_ = folder + ".unzip-XXXXXX";
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
  }
  ~TemporaryFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());  // the target, when made, is a second link
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    // An interrupted write is retried; a zero-byte write counts as failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ExtractResult extractEntry(const std::string& archivePath, const std::string& entryName, const std::string& target) {
  if (archivePath.empty() || entryName.empty() || target.empty()) return kBadArguments;
  struct stat st{};
  if (::stat(archivePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kArchiveMissing;

  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &error));
  if (!archive) return kArchiveUnreadable;
  // ZIP_FL_NODIR ignores the directory part of the stored names when matching.
  zip_int64_t index = zip_name_locate(archive.get(), entryName.c_str(), ZIP_FL_NODIR);
  if (index < 0) return kEntryMissing;
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
    return kArchiveUnreadable;
  if (info.size > kMaxEntrySize) return kEntryTooLarge;

  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!entry) return kArchiveUnreadable;
  // The temporary file sits beside the target because link works only within one filesystem.
  TemporaryFile temporary(target);
  if (!temporary.ok()) return kWriteFailed;

  std::vector<char> buffer(1 << 16);
  zip_uint64_t total = 0;
  for (;;) {
    zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) return kArchiveUnreadable;
    if (n == 0) break;
    total += static_cast<zip_uint64_t>(n);
    // More data than the declared size counts as a damaged archive, which also keeps the written
    // size within kMaxEntrySize.
    if (total > info.size) return kArchiveUnreadable;
    if (!writeAll(temporary.fd(), buffer.data(), static_cast<size_t>(n))) return kWriteFailed;
  }
  if (::fchmod(temporary.fd(), 0644) != 0) return kWriteFailed;
  // link refuses an existing target, so an existing file is never overwritten; EEXIST is reported
  // as kTargetExists.
  if (::link(temporary.path().c_str(), target.c_str()) != 0) return errno == EEXIST ? kTargetExists : kWriteFailed;
  return kExtracted;
}

}  // namespace korvato
