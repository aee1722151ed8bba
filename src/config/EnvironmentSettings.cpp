#include "config/EnvironmentSettings.h"

#include <cctype>
#include <cstdlib>
#include <optional>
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

// Whole seconds from 1 up; otherwise the reason, naming the variable.
std::string readWholeSeconds(const char* name, const std::string& text, std::chrono::seconds& seconds) {
  bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  long value = digits ? std::stol(text) : 0;
  if (value < 1) return std::string(name) + " must be a whole number of seconds from 1 up, not \"" + text + "\"";
  seconds = std::chrono::seconds(value);
  return {};
}

// Names of authentication methods, separated by commas or blanks, written
// back as "A, B, C". Each name is letters, digits and '_', so the list
// stays one line of the client's configuration.
std::string authenticationMethods(const char* name, const std::string& text) {
  std::string list;
  std::string current;
  bool valid = true;
  auto endName = [&] {
    if (current.empty()) return;
    list += (list.empty() ? "" : ", ") + current;
    current.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t')
      endName();
    else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
      current += c;
    else
      valid = false;
  }
  endName();
  if (!valid || list.empty())
    throw std::invalid_argument(std::string(name) +
                                " must name authentication methods separated by commas (such as Srp256, Srp, "
                                "Legacy_Auth), not \"" + text + "\"");
  return list;
}

std::string wireCryptLevel(const char* name, const std::string& text) {
  for (const char* level : {"Disabled", "Enabled", "Required"})
    if (platform::equalsIgnoringAsciiCase(platform::trimBlanks(text), level)) return level;
  throw std::invalid_argument(std::string(name) + " must be Disabled, Enabled or Required, not \"" + text + "\"");
}

}  // namespace

std::string EnvironmentSettings::builtInDefaultPassword() { return ZURIVEZAZORO_DEFAULT_DB_PASSWORD_VALUE; }

EnvironmentSettings readEnvironmentSettings(const EnvironmentLookup& lookup) {
  EnvironmentSettings settings;
  // One rule for every value but the password: blanks around it are not
  // part of it, and a value of blanks only is an empty one. The password
  // is taken exactly as set (a blank may belong to it).
  auto value = [&](const char* name) -> std::optional<std::string> {
    const char* v = lookup(name);
    if (!v) return std::nullopt;
    return std::string(platform::trimBlanks(v));
  };
  if (const char* v = lookup("ZURIVEZAZORO_DEFAULT_PASSWORD")) settings.defaultPassword = v;
  if (auto v = value("ZURIVEZAZORO_UNIT_DIR"); v && !v->empty()) settings.unitFolder = withSlash(*v);
  if (auto v = value("ZURIVEZAZORO_CA_FILE")) settings.extraCaFile = *v;
  if (auto v = value("ZURIVEZAZORO_INSTALL_DIRS")) settings.installFolders = folderList(*v);
  if (auto v = value("ZURIVEZAZORO_LIBRARY_DIR")) settings.libraryFolder = withSlash(*v);
  if (auto v = value("ZURIVEZAZORO_UPDATE_URL")) settings.updateUrl = *v;
  if (auto v = value("ZURIVEZAZORO_UPDATE_SHA256")) settings.updateSha256 = *v;
  if (auto v = value("ZURIVEZAZORO_DB_CHARSET"); v && !v->empty()) settings.databaseCharset = *v;
  // A client setting that cannot be taken is the database connection's
  // failure only: kept as its reason, like the time limit's.
  try {
    if (auto v = value("ZURIVEZAZORO_DB_AUTH_CLIENT"); v && !v->empty())
      settings.databaseClient.authClient = authenticationMethods("ZURIVEZAZORO_DB_AUTH_CLIENT", *v);
    if (auto v = value("ZURIVEZAZORO_DB_WIRE_CRYPT"); v && !v->empty())
      settings.databaseClient.wireCrypt = wireCryptLevel("ZURIVEZAZORO_DB_WIRE_CRYPT", *v);
  } catch (const std::invalid_argument& e) {
    settings.databaseClientError = e.what();
  }
  if (auto v = value("ZURIVEZAZORO_HTTP_TIMEOUT"); v && !v->empty())
    settings.httpTimeoutError = readWholeSeconds("ZURIVEZAZORO_HTTP_TIMEOUT", *v, settings.httpTimeout);
  return settings;
}

EnvironmentSettings readEnvironmentSettings() {
  return readEnvironmentSettings([](const char* name) -> const char* { return std::getenv(name); });
}
