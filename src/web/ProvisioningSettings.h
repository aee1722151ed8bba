#pragma once
// Names and places of the TLS library provisioning. Each place has a
// platform default that an environment variable replaces:
//
//   ZURIVEZAZORO_INSTALL_DIRS   install folders of the product, colon-separated,
//                               in the order they are tried (set but empty: none);
//                               default /opt/korvato/lib/, then /usr/local/lib/korvato/
//   ZURIVEZAZORO_LIBRARY_DIR    the folder that stands for the executable's
//                               folder: it receives the libraries and the archive
//                               and is searched first for the support library;
//                               default the running executable's folder
//   ZURIVEZAZORO_UPDATE_URL     address of the update server, e.g.
//                               "http://updates.example:8080"; the archive is
//                               fetched from its path /update/openSSL.zip over
//                               plain http. Without it nothing is downloaded.
//   ZURIVEZAZORO_UPDATE_SHA256  SHA-256 (hex) the downloaded archive must have;
//                               without it no download is accepted.
#include <string>
#include <vector>

// The library files, in the order they are provided.
inline constexpr const char* kCryptoLibraryFile = "libcrypto.so.3";
inline constexpr const char* kSSLLibraryFile = "libssl.so.3";
inline constexpr const char* kArchiveFile = "openSSL.zip";
inline constexpr const char* kArchiveUrlPath = "/update/openSSL.zip";

struct ProvisioningSettings {
  std::vector<std::string> installFolders;  // each with a trailing '/'
  std::string executableFolder;             // with a trailing '/'
  std::string updateServer;                 // empty: no download
  std::string updateSha256;                 // empty: no archive is accepted

  static ProvisioningSettings fromEnvironment();
  // The archive's address on the update server.
  std::string archiveUrl() const;
};

// The folder that stands for the executable's folder (see above).
std::string provisioningFolder();
