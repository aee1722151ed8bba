#include "platform/servicehost/SystemdUnit.h"

#include <systemd/sd-daemon.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Utf8Check.h"
#include "platform/servicehost/UnitTemplate.h"
#include "unit_template.h"

namespace platform::servicehost {
namespace {

// Lock folder of the embedded database engine, inside the service's folder:
// the service's user can write there, and the operator commands that run
// beside the service share it.
constexpr const char* kEmbeddedLockFolder = "temp/firebird";

// Under the users' home folders the service's folder must stay visible, so
// they are made read-only instead of inaccessible.
bool isUnderHomes(const std::string& folder) {
  for (const char* homes : {"/home/", "/root/", "/run/user/"})
    if (folder.rfind(homes, 0) == 0) return true;
  return false;
}

void rejectControlCharacters(const std::string& value, const char* what) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) throw InstallError(std::string(what) + " contains a control character");
}

// '%' starts a specifier in every unit setting.
std::string escapeSpecifiers(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// systemd refuses an executable path with quotes or backslashes, and would
// expand '$' in some places but not in others: such paths are refused here
// rather than written into a unit that does not start.
void rejectUnitUnsafe(const std::string& value, const char* what) {
  for (char c : value)
    if (c == '"' || c == '\'' || c == '\\' || c == '$')
      throw InstallError(std::string(what) + " contains '" + c + "', which a systemd unit cannot hold");
}

// The executable as the one word of ExecStart, in double quotes (blanks
// allowed), '%' doubled.
std::string execWord(const std::string& path) { return "\"" + escapeSpecifiers(path) + "\""; }

void systemctl(const std::string& verb, const std::string& unitName) {
  std::vector<std::string> argv{"systemctl", "--quiet", verb};
  if (!unitName.empty()) argv.push_back(unitName);
  int status = 0;
  try {
    status = platform::runAndWait(argv);
  } catch (const std::system_error& e) {
    throw InstallError("systemctl " + verb + (unitName.empty() ? "" : " " + unitName) + " failed: " + e.what());
  }
  if (status != 0)
    throw InstallError("systemctl " + verb + (unitName.empty() ? "" : " " + unitName) + " failed" +
                       (status > 0 ? " (exit status " + std::to_string(status) + ")" : ""));
}

// Written under a temporary name and linked to its final name, which fails
// when that name exists: never replaces a unit.
void writeNewFile(const std::string& path, const std::string& text) {
  platform::AtomicWriteOptions options;
  options.mode = 0644;
  options.replace = false;
  options.sync = true;
  try {
    platform::writeFileAtomically(path, {text}, options);
  } catch (const std::system_error& e) {
    if (e.code().value() == EEXIST) throw InstallError("the service is already installed (" + path + " exists)");
    throw InstallError("cannot write " + path + ": " + std::strerror(e.code().value()));
  }
}

}  // namespace

UnitLocation unitLocation(const ServiceSettings& settings) {
  UnitLocation location;
  location.folder = settings.unitFolder.empty() ? kDefaultUnitFolder : settings.unitFolder;
  if (location.folder.back() != '/') location.folder += '/';
  location.unitName = settings.name + ".service";
  location.filePath = location.folder + location.unitName;
  location.useSystemctl = location.folder == kDefaultUnitFolder && ::sd_booted() > 0;
  return location;
}

std::string unitFileText(const ServiceSettings& settings, const std::string& executablePath,
                         const std::optional<UnitAccount>& account, bool rootSteps_) {
  // systemd reads unit files as UTF-8 and refuses a unit whose path is not.
  if (!platform::isValidUtf8(executablePath))
    throw InstallError("the executable path is not valid UTF-8, which a systemd unit cannot hold");
  rejectControlCharacters(executablePath, "the executable path");
  rejectUnitUnsafe(executablePath, "the executable path");
  rejectControlCharacters(settings.displayName, "the display name");
  rejectControlCharacters(settings.name, "the service name");
  std::string folder = platform::folderOf(executablePath);
  if (folder.empty()) throw InstallError("the executable path " + executablePath + " names no folder");
  std::string accountLines;
  if (account) {
    for (const std::string& name : {account->user, account->group}) {
      rejectUnitUnsafe(name, "the service account");
      rejectControlCharacters(name, "the service account");
    }
    accountLines = "User=" + escapeSpecifiers(account->user) + "\nGroup=" + escapeSpecifiers(account->group) + "\n";
  }
  std::string rootSteps = "# No root steps: the service's user owns its folder and updates it itself.\n";
  if (rootSteps_) {
    rootSteps.clear();
    for (const auto& [setting, arguments] : {std::pair{"ExecStartPost", settings.rootStartStep},
                                             std::pair{"ExecStopPost", settings.rootStopStep}}) {
      if (arguments.empty()) continue;
      rejectControlCharacters(arguments, "a root step");
      std::string program = settings.rootStepProgram.empty() ? executablePath : folder + settings.rootStepProgram;
      rejectUnitUnsafe(program, "the root steps' program");
      rootSteps += std::string(setting) + "=+" + execWord(program) + " " + escapeSpecifiers(arguments) + " " +
                   execWord(executablePath) + "\n";
    }
  }
  return fillUnitTemplate(kUnitTemplate, {
      {"ROOT_STEPS", rootSteps},
      {"DESCRIPTION", escapeSpecifiers(settings.displayName)},
      {"EXEC_START", execWord(executablePath)},
      {"FOLDER", escapeSpecifiers(folder)},
      {"ACCOUNT", accountLines},
      {"LOCK_ENVIRONMENT", "\"FIREBIRD_LOCK=" + escapeSpecifiers(folder + kEmbeddedLockFolder) + "\""},
      {"SERVICE_NAME", escapeSpecifiers(settings.name)},
      {"READ_WRITE_PATH", "\"" + escapeSpecifiers(folder) + "\""},
      {"PROTECT_HOME", isUnderHomes(folder) ? "read-only" : "yes"},
  });
}

void installUnit(const UnitLocation& location, const std::string& text) {
  if (!platform::folderExists(location.folder))
    throw InstallError("the unit folder " + location.folder + " does not exist");
  writeNewFile(location.filePath, text);
  if (!location.useSystemctl) return;
  try {
    systemctl("daemon-reload", "");
    systemctl("enable", location.unitName);
  } catch (const InstallError&) {
    platform::deleteFileBestEffort(location.filePath);
    try {
      systemctl("daemon-reload", "");
    } catch (const InstallError&) {
      // the first error is the one to report
    }
    throw;
  }
}

void uninstallUnit(const UnitLocation& location) {
  if (!platform::fileExists(location.filePath))
    throw InstallError("the service is not installed (" + location.filePath + " does not exist)");
  if (location.useSystemctl) systemctl("disable", location.unitName);
  try {
    platform::removeFile(location.filePath);
  } catch (const std::system_error& e) {
    throw InstallError("cannot remove " + location.filePath + ": " + e.code().message());
  }
  if (location.useSystemctl) systemctl("daemon-reload", "");
}

}  // namespace platform::servicehost
