#include "config/EnvironmentSettings.h"

#include <cstdlib>
#include <stdexcept>

#include "build_settings.h"
#include "platform/TextCase.h"

namespace {

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::vector<std::string> folderList(const std::string& list) {
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    if (colon > start) folders.push_back(withSlash(list.substr(start, colon - start)));
    start = colon + 1;
  }
  return folders;
}

std::chrono::seconds wholeSeconds(const char* name, const std::string& text) {
  bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  long seconds = digits ? std::stol(text) : 0;
  if (seconds < 1)
    throw std::invalid_argument(std::string(name) + " must be a whole number of seconds from 1 up, not \"" + text + "\"");
  return std::chrono::seconds(seconds);
}

}  // namespace

std::string EnvironmentSettings::builtInDefaultPassword() { return ZURIVEZAZORO_DEFAULT_DB_PASSWORD_VALUE; }

EnvironmentSettings readEnvironmentSettings(const EnvironmentLookup& lookup) {
  EnvironmentSettings settings;
  if (const char* v = lookup("ZURIVEZAZORO_DEFAULT_PASSWORD")) settings.defaultPassword = v;
  if (const char* v = lookup("ZURIVEZAZORO_UNIT_DIR"); v && *v) settings.unitFolder = withSlash(v);
  if (const char* v = lookup("ZURIVEZAZORO_CA_FILE")) settings.extraCaFile = v;
  if (const char* v = lookup("ZURIVEZAZORO_INSTALL_DIRS")) settings.installFolders = folderList(v);
  if (const char* v = lookup("ZURIVEZAZORO_LIBRARY_DIR")) settings.libraryFolder = withSlash(v);
  if (const char* v = lookup("ZURIVEZAZORO_UPDATE_URL")) settings.updateUrl = v;
  if (const char* v = lookup("ZURIVEZAZORO_UPDATE_SHA256")) settings.updateSha256 = v;
  if (const char* v = lookup("ZURIVEZAZORO_DB_CHARSET"); v && !platform::trimBlanks(v).empty())
    settings.databaseCharset = std::string(platform::trimBlanks(v));
  if (const char* v = lookup("ZURIVEZAZORO_HTTP_TIMEOUT"); v && *v)
    settings.httpTimeout = wholeSeconds("ZURIVEZAZORO_HTTP_TIMEOUT", v);
  return settings;
}

EnvironmentSettings readEnvironmentSettings() {
  return readEnvironmentSettings([](const char* name) -> const char* { return std::getenv(name); });
}
