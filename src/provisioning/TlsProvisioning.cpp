#include "provisioning/TlsProvisioning.h"

#include <cerrno>
#include <exception>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/SystemReport.h"
#include "platform/Utf8Check.h"
#include "provisioning/Download.h"
#include "provisioning/UKorvatoDLL.h"

namespace {

// Deletes the downloaded archive however the unpacking ends.
class ArchiveRemover {
 public:
  explicit ArchiveRemover(std::string path) : path_(std::move(path)) {}
  ~ArchiveRemover() { platform::deleteFileBestEffort(path_); }
  ArchiveRemover(const ArchiveRemover&) = delete;
  ArchiveRemover& operator=(const ArchiveRemover&) = delete;

 private:
  std::string path_;
};

// Each library is copied on its own: one already beside the executable
// stays as it is, and a copy that fails leaves the loader its own search
// (provisioning answers only whether a source was found).
void copyLibraryBestEffort(const std::string& source, const std::string& target) {
  try {
    platform::copyFileNoOverwrite(source, target);
  } catch (const std::exception&) {
  }
}

}  // namespace

bool provideSSLLibraries(const ProvisioningSettings& settings) {
  try {
    const std::string& target = settings.executableFolder;
    for (const std::string& source : settings.installFolders) {
      if (!platform::fileExists(source + kCryptoLibraryFile)) continue;
      copyLibraryBestEffort(source + kCryptoLibraryFile, target + kCryptoLibraryFile);
      copyLibraryBestEffort(source + kSSLLibraryFile, target + kSSLLibraryFile);
      return true;
    }

    std::string archive = target + kArchiveFile;
    // The support library takes its paths as UTF-16: a folder whose name is
    // not UTF-8 would reach it as another folder, where it finds nothing.
    bool utf8Folder = platform::isValidUtf8(target);
    if (settings.updateServer.empty() || !utf8Folder) {
      if (!utf8Folder && !settings.updateServer.empty())
        platform::reportToSystem("TLS libraries not provided: the folder name is not valid UTF-8: " + target);
      // The download cannot start; like any failed download it leaves no
      // archive behind.
      platform::deleteFileBestEffort(archive);
      return false;
    }
    if (!downloadFile(settings.archiveUrl(), archive, settings.updateSha256, settings.httpTimeout)) return false;
    ArchiveRemover remover(archive);
    UnZip(archive, target + kCryptoLibraryFile, "", target);
    UnZip(archive, target + kSSLLibraryFile, "", target);
    return true;
  } catch (...) {
    return false;
  }
}
