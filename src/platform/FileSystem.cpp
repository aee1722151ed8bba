/*
 * Thin wrappers over POSIX calls that take paths and report failure as false, an enum or
 * std::system_error.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/RegularFile.h"
#include "platform/UniqueFd.h"

namespace platform {

std::string executablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink neither adds a terminator nor reports truncation, so a result that fills the buffer
    // may be cut and is read again into twice the room (4096, then 8192).
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) throw std::system_error(errno, std::generic_category(), "readlink /proc/self/exe");
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

// "/a/b" gives "/a/" and "b" gives "".
std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "/a/" gives an empty name.
std::string fileNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// stat follows symbolic links, unlike entryKindAt's lstat.
bool fileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

EntryKind entryKindAt(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
  return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

bool folderExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The 0777 rights are narrowed by the umask.
bool createFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

void copyFileNoOverwrite(const std::string& source, const std::string& target) {
  // Only a regular file, and a FIFO at the source never waits for a writer.
  UniqueFd in = openRegularForReading(source);
  struct stat st{};
  if (::fstat(in.get(), &st) != 0) throw std::system_error(errno, std::generic_category(), source);
  // O_EXCL gives the fail-if-exists rule atomically (EEXIST).
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
  if (!out) throw std::system_error(errno, std::generic_category(), target);
  try {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::system_error(errno, std::generic_category(), source);
      if (n == 0) break;
      if (!writeAll(out.get(), buffer.data(), static_cast<size_t>(n)))
        throw std::system_error(errno, std::generic_category(), target);
    }
    out.closeOrThrow(target);
  } catch (...) {
    // The descriptor closes before the unlink, and thanks to O_EXCL the file unlinked is only one
    // this call created.
    out.reset();
    ::unlink(target.c_str());  // no half-copied file stays behind
    throw;
  }
}

bool deleteFileBestEffort(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throw std::system_error(errno, std::generic_category(), path);
}

std::string readFile(const std::string& path) {
  // Never waits on a FIFO: only a regular file is read.
  return readRegularFile(path, SIZE_MAX);
}

}  // namespace platform
