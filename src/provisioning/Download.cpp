#include "provisioning/Download.h"

#include <cerrno>
#include <exception>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "platform/Sha256.h"
#include "platform/TextCase.h"
#include "platform/UniqueFd.h"
#include "platform/http/HttpClient.h"

bool downloadFile(const std::string& url, const std::string& path, const std::string& expectedSha256,
                  std::chrono::seconds timeout) {
  platform::http::ClientOptions options;  // no TLS transport: plain http only
  options.totalTimeout = timeout;
  platform::http::HttpClient client(std::move(options));
  // Only a regular file is written: a FIFO, device or link at the name is an
  // error at once (the open never waits for a FIFO's reader).
  platform::UniqueFd file = platform::openRegularForWriting(path);

  bool success = false;
  try {
    TSha256 digest;
    client.get(url, [&](std::string_view piece) {
      if (!platform::writeAll(file.get(), piece.data(), piece.size()))
        throw std::system_error(errno, std::generic_category(), path);
      digest.update(piece);
    });
    file.closeOrThrow(path);
    success = platform::equalsIgnoringAsciiCase(digest.hex(), expectedSha256);
  } catch (const std::exception&) {
    // A failed transfer or write leaves success false.
  }
  file.reset();
  if (!success) platform::deleteFileBestEffort(path);
  return success;
}
