#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end; once
// the descriptor is known to be a regular file the flag is dropped again
// (it means nothing for regular files, but nothing should inherit it).
UniqueFd openChecked(const std::string& path, int flags, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
  // ENXIO: a FIFO opened for writing that has no reader (or a device
  // without its driver) - not a regular file either way.
  if (!fd && errno == ENXIO) throw NotARegularFileError(path + " is not a regular file");
  if (!fd) throw std::system_error(errno, std::generic_category(), path);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) throw std::system_error(errno, std::generic_category(), path);
  if (!S_ISREG(st.st_mode)) throw NotARegularFileError(path + " is not a regular file");
  int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), path);
  return fd;
}

}  // namespace

UniqueFd openRegularForReading(const std::string& path, RegularOpen how) {
  return openChecked(path, O_RDONLY | (how.followLinks ? 0 : O_NOFOLLOW), 0);
}

UniqueFd openRegularForWriting(const std::string& path) {
  // O_TRUNC only ever acts on a regular file: it is ignored for a FIFO or a
  // device, and O_NOFOLLOW refuses a link before anything is truncated.
  return openChecked(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
}

std::string readRegularFile(const std::string& path, size_t maxBytes, RegularOpen how) {
  UniqueFd fd = openRegularForReading(path, how);
  // Checked on what was read, not on the size at open: the file may grow.
  std::string content = readAll(fd.get(), path, maxBytes);
  if (content.size() > maxBytes)
    throw FileTooLargeError(path + " is larger than " + std::to_string(maxBytes) + " bytes");
  return content;
}

}  // namespace platform
