#include "platform/firebird/SharedEmbeddedEngine.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/firebird/Client.h"

namespace fs = std::filesystem;

namespace fb {
namespace {

bool present(const fs::path& path) { return fs::symlink_status(path).type() != fs::file_type::not_found; }

// Another process of the program may make the same entry at the same time.
void linkOnce(const fs::path& target, const fs::path& link) {
  if (present(link)) return;
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot link", target, link, ec);
}

// Copies when the copy is missing or differs from the installed file in
// size or time (a package update); the copy takes its name atomically, so a
// process never loads a half-written module.
void copyWhenChanged(const fs::path& source, const fs::path& copy) {
  auto sourceTime = fs::last_write_time(source);
  if (fs::exists(copy) && fs::file_size(copy) == fs::file_size(source) && fs::last_write_time(copy) == sourceTime)
    return;
  platform::AtomicWriteOptions options;
  options.mode = 0755;
  platform::writeFileAtomically(copy.string(), {platform::readFile(source.string())}, options);
  fs::last_write_time(copy, sourceTime);
}

void writeConfigurationOnce(const fs::path& folder, const fs::path& installedRoot) {
  fs::path conf = folder / "firebird.conf";
  if (fs::exists(conf)) return;
  std::string text =
      "# Configuration of the embedded Firebird engine for this program's processes.\n"
      "# Shared mode: the service and its operator commands attach one database file at once.\n"
      "# The first value of a setting wins, so settings added here override the installed ones.\n"
      "ServerMode = SuperClassic\n"
      "# A path without a server part is attached here, by the engine; when that fails\n"
      "# it must not be tried again over the network on this machine's own server.\n"
      "Providers = Remote, Engine12\n";
  fs::path installed = installedRoot / "firebird.conf";
  if (fs::exists(installed)) text += "include " + installed.string() + "\n";
  platform::AtomicWriteOptions options;
  options.replace = false;
  try {
    platform::writeFileAtomically(conf.string(), {text}, options);
  } catch (const std::system_error& e) {
    if (e.code() != std::errc::file_exists) throw;
  }
}

void prepareFolder(const fs::path& folder, const fs::path& installedRoot) {
  fs::create_directories(folder);
  if (fs::create_directory(folder / "lock"))
    fs::permissions(folder / "lock", fs::perms::owner_all | fs::perms::group_all);
  writeConfigurationOnce(folder, installedRoot);
  for (const fs::directory_entry& entry : fs::directory_iterator(installedRoot)) {
    std::string name = entry.path().filename().string();
    if (name == "firebird.conf" || name == "intl") continue;
    linkOnce(entry.path(), folder / name);
  }
  fs::path installedIntl = installedRoot / "intl";
  if (!fs::is_directory(installedIntl)) return;
  fs::create_directories(folder / "intl");
  for (const fs::directory_entry& entry : fs::directory_iterator(installedIntl)) {
    fs::path target = folder / "intl" / entry.path().filename();
    if (entry.path().extension() == ".so" && entry.is_regular_file())
      copyWhenChanged(entry.path(), target);
    else
      linkOnce(entry.path(), target);
  }
}

}  // namespace

void useSharedEmbeddedEngine(const std::string& folder, const std::string& installedRoot) {
  const char* chosen = std::getenv("FIREBIRD");
  if (chosen && *chosen) return;
  if (clientStarted())
    throw Error("The Firebird client is already in use: its engine mode can only be chosen before the first call");
  prepareFolder(folder, installedRoot);
  std::string lock = folder + "lock";
  if (setenv("FIREBIRD", folder.c_str(), 1) != 0 || setenv("FIREBIRD_LOCK", lock.c_str(), 1) != 0)
    throw std::system_error(errno, std::generic_category(), "setenv");
}

}  // namespace fb
