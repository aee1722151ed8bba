#pragma once
// Owning file descriptor, closed when it goes out of scope.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);
  // Closes now and reports the error of close() (which can be a delayed
  // write error); throws std::system_error naming `what`.
  void closeOrThrow(const std::string& what);

 private:
  int fd_ = -1;
};

// Writes everything, retrying on EINTR and short writes; false on error (errno set).
bool writeAll(int fd, const void* data, size_t size);
// Reads the rest of a file; throws std::system_error naming `what`.
std::string readAll(int fd, const std::string& what, size_t limit = SIZE_MAX);

}  // namespace platform
