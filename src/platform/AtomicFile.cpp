#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr int kNameAttempts = 16;

[[noreturn]] void fail(int err, const std::string& path) {
  throw std::system_error(err, std::generic_category(), path);
}

bool writeVector(int fd, std::vector<iovec> parts) {
  iovec* next = parts.data();
  int count = static_cast<int>(parts.size());
  while (count > 0) {
    ssize_t n = ::writev(fd, next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto done = static_cast<size_t>(n);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

// A temporary name beside `name` that no other writer can predict: 64
// random bits (from the kernel; should it have none yet, from the clock,
// the pid and a counter). A name that exists all the same is skipped by
// the caller, so it can never block a write.
std::string temporaryNameFor(const std::string& name) {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static std::atomic<uint64_t> counter{0};
    auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    bits = (now * 0x9E3779B97F4A7C15ULL) ^ (static_cast<uint64_t>(::getpid()) << 32) ^ counter++;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
  return name + std::string(kTemporaryInfix) + hex;
}

// Gives the new file the requested owner, group and rights, each as far as
// the process is allowed; rights last, as a change of owner can clear them.
int applyOwnershipAndMode(int fd, const AtomicWriteOptions& options) {
  if (options.owner || options.group) {
    uid_t uid = options.owner.value_or(static_cast<uid_t>(-1));
    gid_t gid = options.group.value_or(static_cast<gid_t>(-1));
    if (::fchown(fd, uid, gid) != 0) {
      if (errno != EPERM) return errno;
      if (options.group && ::fchown(fd, static_cast<uid_t>(-1), gid) != 0 && errno != EPERM) return errno;
    }
  }
  if (options.exactMode && ::fchmod(fd, options.mode) != 0) return errno;
  return 0;
}

// Fills the new file; 0 or the error.
int fill(int fd, std::initializer_list<std::string_view> parts, const AtomicWriteOptions& options) {
  std::vector<iovec> vectors;
  for (std::string_view part : parts)
    if (!part.empty()) vectors.push_back({const_cast<char*>(part.data()), part.size()});
  if (int err = applyOwnershipAndMode(fd, options)) return err;
  if (!writeVector(fd, std::move(vectors))) return errno;
  if (options.sync && ::fsync(fd) != 0) return errno;
  return 0;
}

// Gives the unnamed file `fd` the name `name` in the folder.
int linkUnnamed(int fd, int folderFd, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  int err = errno;
  if (err != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return err;
  // Without /proc: by the descriptor itself (needs CAP_DAC_READ_SEARCH).
  if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// Moves the complete file at `tmp` to `name`: over it, or (when it must not
// exist) beside it as a second name. The temporary name is gone afterwards.
int moveIntoPlace(int folderFd, const std::string& tmp, const std::string& name, bool replace) {
  int err = 0;
  if (replace) {
    if (::renameat(folderFd, tmp.c_str(), folderFd, name.c_str()) != 0) err = errno;
  } else if (::linkat(folderFd, tmp.c_str(), folderFd, name.c_str(), 0) != 0) {
    err = errno;
  }
  if (err != 0 || !replace) ::unlinkat(folderFd, tmp.c_str(), 0);
  return err;
}

// The file without a name; false when the file system refuses such files.
bool writeUnnamed(int folderFd, const std::string& name, const std::string& path,
                  std::initializer_list<std::string_view> parts, const AtomicWriteOptions& options) {
  UniqueFd fd(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, options.mode));
  if (!fd) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    fail(errno, path);
  }
  if (int err = fill(fd.get(), parts, options)) fail(err, path);
  if (!options.replace) {
    // Named only when complete, and at once with the target's own name.
    if (int err = linkUnnamed(fd.get(), folderFd, name)) fail(err, path);
    fd.closeOrThrow(path);
    return true;
  }
  std::string tmp;
  int err = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && err == EEXIST; ++attempt) {
    tmp = temporaryNameFor(name);
    err = linkUnnamed(fd.get(), folderFd, tmp);
  }
  if (err != 0) fail(err, path);
  try {
    fd.closeOrThrow(path);
  } catch (...) {
    ::unlinkat(folderFd, tmp.c_str(), 0);
    throw;
  }
  if (int moveErr = moveIntoPlace(folderFd, tmp, name, true)) fail(moveErr, path);
  return true;
}

void writeNamed(int folderFd, const std::string& name, const std::string& path,
                std::initializer_list<std::string_view> parts, const AtomicWriteOptions& options) {
  std::string tmp;
  UniqueFd fd;
  for (int attempt = 0; attempt < kNameAttempts && !fd; ++attempt) {
    tmp = temporaryNameFor(name);
    fd.reset(::openat(folderFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) fail(errno, path);
  int err = fill(fd.get(), parts, options);
  if (err == 0) {
    try {
      fd.closeOrThrow(tmp);
    } catch (const std::system_error& e) {
      err = e.code().value();
    }
  }
  if (err == 0) err = moveIntoPlace(folderFd, tmp, name, options.replace);
  else ::unlinkat(folderFd, tmp.c_str(), 0);
  if (err != 0) fail(err, path);
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool allHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// "<name>.tmp-<16 hex digits>", or the earlier "<name>.tmp<pid>.<counter>".
bool isTemporaryOf(std::string_view entry, const std::string& name) {
  if (entry.size() <= name.size() || entry.substr(0, name.size()) != name) return false;
  std::string_view rest = entry.substr(name.size());
  if (rest.starts_with(kTemporaryInfix)) {
    std::string_view digits = rest.substr(kTemporaryInfix.size());
    return digits.size() == 16 && allHex(digits);
  }
  if (!rest.starts_with(".tmp")) return false;
  rest.remove_prefix(4);
  auto dot = rest.find('.');
  return dot != std::string_view::npos && allDigits(rest.substr(0, dot)) && allDigits(rest.substr(dot + 1));
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

void writeFileAtomicallyAt(int folderFd, const std::string& name, const std::string& path,
                           std::initializer_list<std::string_view> parts, const AtomicWriteOptions& options) {
  if (options.unnamedTemporary && writeUnnamed(folderFd, name, path, parts, options)) return;
  writeNamed(folderFd, name, path, parts, options);
}

void writeFileAtomically(const std::string& path, std::initializer_list<std::string_view> parts,
                         const AtomicWriteOptions& options) {
  std::string folder = folderOf(path);
  UniqueFd folderFd(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd) fail(errno, path);
  writeFileAtomicallyAt(folderFd.get(), fileNameOf(path), path, parts, options);
}

void removeLeftoverTemporaries(int folderFd, const std::string& name) {
  UniqueFd listing(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return;
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing.get()));
  if (!dir) return;
  listing.release();  // now owned by dir
  while (dirent* entry = ::readdir(dir.get())) {
    if (!isTemporaryOf(entry->d_name, name)) continue;
    struct stat st{};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(folderFd, entry->d_name, 0);
  }
}

}  // namespace platform
