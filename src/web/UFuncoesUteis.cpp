/*
 * Puts the TLS libraries in the target folder. It copies them from the first install folder
 * holding the crypto library. Otherwise it downloads the archive, checks its SHA-256 and unzips
 * both libraries. Every failure ends as false, and the downloaded archive is deleted in every
 * case.
 */
#include "web/UFuncoesUteis.h"

#include <fcntl.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/TextCase.h"
#include "platform/UniqueFd.h"
#include "platform/http/HttpClient.h"
#include "web/Sha256.h"
#include "web/UKorvatoDLL.h"

namespace {

// Deletes the downloaded archive however the unpacking ends.
class ArchiveRemover {
 public:
  explicit ArchiveRemover(std::string path) : path_(std::move(path)) {}
  ~ArchiveRemover() { platform::deleteFile(path_); }
  ArchiveRemover(const ArchiveRemover&) = delete;
  ArchiveRemover& operator=(const ArchiveRemover&) = delete;

 private:
  std::string path_;
};

}  // namespace

bool downloadFile(const std::string& url, const std::string& path, const std::string& expectedSha256) {
  platform::http::HttpClient client;  // no TLS transport: plain http only
  // O_NOFOLLOW makes the open fail on a symbolic link at `path`. This open is outside the try, so
  // its failure throws to the caller.
  platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!file) throw std::system_error(errno, std::generic_category(), path);

  bool success = false;
  try {
    TSha256 digest;
    client.get(url, [&](std::string_view piece) {
      if (!platform::writeAll(file.get(), piece.data(), piece.size()))
        throw std::system_error(errno, std::generic_category(), path);
      digest.update(piece);
    });
    file.closeOrThrow(path);
    // Data is hashed as written, so only the bytes on disk are judged. Hex case differences are
    // ignored.
    success = platform::equalsIgnoringAsciiCase(digest.hex(), expectedSha256);
  } catch (const std::exception&) {
    // A failed transfer or write leaves success false.
  }
  // The descriptor is closed before a failed file is deleted.
  file.reset();
  if (!success) platform::deleteFile(path);
  return success;
}

bool provideSSLLibraries() {
  try {
    return provideSSLLibraries(ProvisioningSettings::fromEnvironment());
  } catch (...) {
    return false;
  }
}

bool provideSSLLibraries(const ProvisioningSettings& settings) {
  try {
    const std::string& target = settings.executableFolder;
    for (const std::string& source : settings.installFolders) {
      // Only the crypto library's presence picks the folder, and later folders are never tried. A
      // throw from either copy reaches the outer catch, giving false.
      if (!platform::fileExists(source + kCryptoLibraryFile)) continue;
      platform::copyFileNoOverwrite(source + kCryptoLibraryFile, target + kCryptoLibraryFile);
      platform::copyFileNoOverwrite(source + kSSLLibraryFile, target + kSSLLibraryFile);
      return true;
    }

    std::string archive = target + kArchiveFile;
    if (settings.updateServer.empty()) {
      // Without an update server the download fails before it starts; like
      // any failed download it leaves no archive behind.
      platform::deleteFile(archive);
      return false;
    }
    if (!downloadFile(settings.archiveUrl(), archive, settings.updateSha256)) return false;
    // Declared only after a successful download. The archive goes away after both extractions, or
    // when either throws.
    ArchiveRemover remover(archive);
    UnZip(archive, target + kCryptoLibraryFile, "", target);
    UnZip(archive, target + kSSLLibraryFile, "", target);
    return true;
  } catch (...) {
    return false;
  }
}
