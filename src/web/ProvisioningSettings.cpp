/*
 * Finds the provisioning folders and the update server from environment variables, falling back to
 * defaults. Folder names get a trailing slash.
 */
#include "web/ProvisioningSettings.h"

#include <cstdlib>

#include "platform/FileSystem.h"

namespace {

// An empty name stays empty rather than becoming "/".
std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> installFoldersFromEnvironment() {
  const char* value = std::getenv("ZURIVEZAZORO_INSTALL_DIRS");
  // Only an unset variable gives the defaults; a set but empty one yields no folders.
  if (!value) return {"/opt/korvato/lib/", "/usr/local/lib/korvato/"};
  std::vector<std::string> folders;
  std::string list = value;
  size_t start = 0;
  // The `<=` lets the segment after the last colon be read. "a::b:" gives "a/" and "b/", because
  // empty segments are skipped.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    if (colon > start) folders.push_back(withSlash(list.substr(start, colon - start)));
    start = colon + 1;
  }
  return folders;
}

}  // namespace

std::string provisioningFolder() {
  std::string folder = environment("ZURIVEZAZORO_LIBRARY_DIR");
  // Unset and empty are alike here; both fall back to the executable's folder.
  if (!folder.empty()) return withSlash(folder);
  return platform::folderOf(platform::executablePath());
}

ProvisioningSettings ProvisioningSettings::fromEnvironment() {
  ProvisioningSettings settings;
  settings.installFolders = installFoldersFromEnvironment();
  settings.executableFolder = provisioningFolder();
  settings.updateServer = environment("ZURIVEZAZORO_UPDATE_URL");
  settings.updateSha256 = environment("ZURIVEZAZORO_UPDATE_SHA256");
  return settings;
}

std::string ProvisioningSettings::archiveUrl() const {
  std::string server = updateServer;
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server + kArchiveUrlPath;
}
