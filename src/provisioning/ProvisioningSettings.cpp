/*
 * Copies the provisioning places out of the environment settings and derives the archive's address
 * from the update server.
 */
#include "provisioning/ProvisioningSettings.h"

#include "platform/FileSystem.h"

ProvisioningSettings ProvisioningSettings::from(const EnvironmentSettings& settings) {
  ProvisioningSettings places;
  places.installFolders = settings.installFolders;
  places.executableFolder = settings.libraryFolder.empty() ? platform::folderOf(platform::executablePath())
                                                           : settings.libraryFolder;
  places.updateServer = settings.updateUrl;
  places.updateSha256 = settings.updateSha256;
  places.httpTimeout = settings.httpTimeout;
  return places;
}

std::string ProvisioningSettings::archiveUrl() const {
  std::string server = updateServer;
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server + kArchiveUrlPath;
}
