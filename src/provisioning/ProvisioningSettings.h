#pragma once
// Names and places of the TLS library provisioning. The places come from the
// process's settings (config/EnvironmentSettings.h: the install folders, the
// library folder, the update server and the archive's digest).
#include <chrono>
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"
#include "platform/http/HttpClient.h"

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
  std::chrono::seconds httpTimeout = platform::http::kDefaultTotalTimeout;  // overall limit of the download

  // The places of the process's settings; without a library folder the
  // running executable's folder.
  static ProvisioningSettings from(const EnvironmentSettings& settings);
  // The archive's address on the update server.
  std::string archiveUrl() const;
};
