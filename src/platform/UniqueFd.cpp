#include "platform/UniqueFd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

void UniqueFd::closeOrThrow(const std::string& what) {
  int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
    throw std::system_error(errno, std::generic_category(), what);
}

bool writeAll(int fd, const void* data, size_t size) {
  auto p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string readAll(int fd, const std::string& what) {
  std::string out;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    // Read straight into the string's spare capacity when it has room.
    size_t room = out.capacity() - out.size();
    if (room > 0) {
      size_t old = out.size();
      out.resize(out.capacity());
      ssize_t n = ::read(fd, out.data() + old, room);
      if (n < 0 && errno == EINTR) { out.resize(old); continue; }
      if (n < 0) throw std::system_error(errno, std::generic_category(), what);
      out.resize(old + static_cast<size_t>(n));
      if (n == 0) return out;
      continue;
    }
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), what);
    if (n == 0) return out;
    out.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace platform
