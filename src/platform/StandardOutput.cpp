/*
 * Writes to standard output and turns a failed write into OutputLost. OutputSpool gathers a result
 * in an unnamed temporary file: appends collect in memory and go to the file once 64 KiB have
 * built up, and copyToStandardOutput flushes the rest, rewinds and streams the file out in 64 KiB
 * reads.
 */
#include "platform/StandardOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

constexpr size_t kChunk = 1 << 16;

[[noreturn]] void outputLost(int error) {
  throw OutputLost(std::string("the standard output cannot be written: ") + std::strerror(error));
}

}  // namespace

void writeStandardOutput(std::string_view text) {
  // writeAll returns right after the failing write, so errno still holds that write's reason.
  if (!writeAll(STDOUT_FILENO, text.data(), text.size())) outputLost(errno);
}

OutputSpool::OutputSpool(const std::string& folder)
    : folder_(folder), fd_(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {
  if (!fd_) throw std::system_error(errno, std::generic_category(), "temporary file in " + folder);
  buffer_.reserve(kChunk);
}

void OutputSpool::append(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kChunk) flush();
}

void OutputSpool::flush() {
  if (!writeAll(fd_.get(), buffer_.data(), buffer_.size()))
    throw std::system_error(errno, std::generic_category(), "temporary file in " + folder_);
  buffer_.clear();
}

void OutputSpool::copyToStandardOutput() {
  // The flush must come first, or bytes still in buffer_ would be missing from the file that is
  // read back.
  flush();
  if (::lseek(fd_.get(), 0, SEEK_SET) < 0)
    throw std::system_error(errno, std::generic_category(), "temporary file in " + folder_);
  std::string chunk(kChunk, '\0');
  for (;;) {
    ssize_t n = ::read(fd_.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "temporary file in " + folder_);
    if (n == 0) return;
    writeStandardOutput(std::string_view(chunk.data(), static_cast<size_t>(n)));
  }
}

}  // namespace platform
