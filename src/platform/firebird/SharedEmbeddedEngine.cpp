/*
 * Builds a per-program folder for the embedded Firebird engine and points the client library at
 * it. The folder holds its own lock folder, a configuration written once, symbolic links to the
 * installed files and copies of the installed intl shared modules. Every step tolerates another
 * process doing the same work at the same moment, and refuses a link or other entry where a folder
 * belongs. useSharedEmbeddedEngine then sets FIREBIRD and FIREBIRD_LOCK, and only before the
 * client's first use.
 */
#include "platform/firebird/SharedEmbeddedEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/firebird/Client.h"

namespace fs = std::filesystem;

namespace platform::firebird {
namespace {

// symlink_status does not follow links, so a dangling link counts as present.
bool present(const fs::path& path) { return fs::symlink_status(path).type() != fs::file_type::not_found; }

// Another process of the program may make the same entry at the same time.
void linkOnce(const fs::path& target, const fs::path& link) {
  // Any entry already at the link's name is left as it is, whatever it points at.
  if (present(link)) return;
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  // file_exists is tolerated because another process may have made the same link in the meantime.
  if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot link", target, link, ec);
}

// Copies when the copy is missing or its bytes differ from the installed
// file's (a package update, or a file someone put there); the copy takes its
// name atomically, so a process never loads a half-written module.
void copyWhenChanged(const fs::path& source, const fs::path& copy) {
  std::string bytes = platform::readFile(source.string());
  // Only a regular file with identical bytes is kept. A link or other entry at the copy's name, or
  // differing bytes, leads to a rewrite.
  if (fs::symlink_status(copy).type() == fs::file_type::regular && platform::readFile(copy.string()) == bytes) return;
  platform::AtomicWriteOptions options;
  options.mode = 0755;
  platform::writeFileAtomically(copy.string(), {bytes}, options);
}

const char* kindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular: return "a file";
    case fs::file_type::symlink: return "a symbolic link";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    // Directories never reach this function, because isOwnFolder returns before calling it.
    default: return "something other than a folder";
  }
}

// Whether a folder stands at `path`; never one reached through a link.
bool isOwnFolder(const fs::path& path) {
  fs::file_status status = fs::symlink_status(path);
  if (status.type() == fs::file_type::not_found) return false;
  // Only a real directory counts. A link, even one to a directory, throws below rather than being
  // followed.
  if (status.type() == fs::file_type::directory) return true;
  std::string what = kindOf(status.type());
  if (status.type() == fs::file_type::symlink) what += " (to " + fs::read_symlink(path).string() + ")";
  throw EngineFolderError("the database engine's folder " + path.string() + " is " + what +
                          ", not a folder of its own; it is not used");
}

// The folder's own name: with a trailing '/', a look at it would follow a
// link standing there.
fs::path ownName(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  // Example: "/srv/app/fb/" normalises to a path with an empty filename, so its parent
  // "/srv/app/fb" is used and a link standing there is seen, not followed.
  return path.has_filename() ? path : path.parent_path();
}

// A folder of its own at `path`, made when missing (another process of the
// program may make it at the same time).
void makeOwnFolder(const fs::path& path) {
  if (isOwnFolder(path)) return;
  std::error_code ec;
  fs::create_directory(path, ec);
  // The second check catches a link or file that another process placed at the name between the
  // two looks.
  if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot make the folder", path, ec);
  if (!isOwnFolder(path)) throw EngineFolderError(path.string() + " could not be made");
}

// The lock folder for its owner: the maker's, or the account given.
void prepareLockFolder(const fs::path& lock, const std::optional<LockFolderOwner>& owner) {
  makeOwnFolder(lock);
  // AT_SYMLINK_NOFOLLOW changes the entry itself. The folder was just checked to be a real
  // directory.
  if (owner && ::fchownat(AT_FDCWD, lock.c_str(), owner->uid, owner->gid, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::system_error(errno, std::generic_category(), "chown " + lock.string());
  // Permissions are owner and group read, write and execute, with nothing for others, so the
  // owner's group can share the locks.
  fs::permissions(lock, fs::perms::owner_all | fs::perms::group_all);
}

void writeConfigurationOnce(const fs::path& folder, const fs::path& installedRoot) {
  fs::path conf = folder / "firebird.conf";
  // An existing file is never replaced, so local edits survive.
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
  // The include comes after the settings above, because the first value of a setting wins.
  if (fs::exists(installed)) text += "include " + installed.string() + "\n";
  platform::AtomicWriteOptions options;
  // replace = false makes a concurrent writer's file stand; the file_exists error that results is
  // swallowed below.
  options.replace = false;
  try {
    platform::writeFileAtomically(conf.string(), {text}, options);
  } catch (const std::system_error& e) {
    if (e.code() != std::errc::file_exists) throw;
  }
}

void prepareFolder(const fs::path& folder, const std::optional<LockFolderOwner>& lockOwner,
                   const fs::path& installedRoot) {
  makeOwnFolder(folder);
  prepareLockFolder(folder / "lock", lockOwner);
  writeConfigurationOnce(folder, installedRoot);
  for (const fs::directory_entry& entry : fs::directory_iterator(installedRoot)) {
    std::string name = entry.path().filename().string();
    // The configuration is written above and intl is handled below, so neither is linked here.
    if (name == "firebird.conf" || name == "intl") continue;
    linkOnce(entry.path(), folder / name);
  }
  fs::path installedIntl = installedRoot / "intl";
  if (!fs::is_directory(installedIntl)) return;
  makeOwnFolder(folder / "intl");
  for (const fs::directory_entry& entry : fs::directory_iterator(installedIntl)) {
    fs::path target = folder / "intl" / entry.path().filename();
    // Only regular .so files are copied, because the engine will not load them through a link.
    // Every other intl entry is linked.
    if (entry.path().extension() == ".so" && entry.is_regular_file())
      copyWhenChanged(entry.path(), target);
    else
      linkOnce(entry.path(), target);
  }
}

}  // namespace

void prepareSharedEngineFolder(const std::string& folder, const std::optional<LockFolderOwner>& lockOwner,
                               const std::string& installedRoot) {
  prepareFolder(ownName(folder), lockOwner, installedRoot);
}

void useSharedEmbeddedEngine(const std::string& folder, bool prepare, const std::string& installedRoot) {
  const char* chosen = std::getenv("FIREBIRD");
  // A set, non-empty FIREBIRD leaves everything untouched. An empty value counts as unset.
  if (chosen && *chosen) return;
  // The client reads these variables once, on its first use, so setting them afterwards would have
  // no effect.
  if (clientStarted())
    throw Error("The Firebird client is already in use: its engine mode can only be chosen before the first call");
  if (prepare) {
    prepareSharedEngineFolder(folder, std::nullopt, installedRoot);
  } else {
    fs::path path = ownName(folder);
    if (!isOwnFolder(path))
      throw EngineFolderError("the database engine's folder " + folder + " is missing");
    if (!isOwnFolder(path / "lock")) throw EngineFolderError("its lock folder " + folder + "lock/ is missing");
  }
  // Plain concatenation relies on folder ending in '/'. Example: "/srv/app/fb/" gives
  // "/srv/app/fb/lock".
  std::string lock = folder + "lock";
  if (setenv("FIREBIRD", folder.c_str(), 1) != 0 || setenv("FIREBIRD_LOCK", lock.c_str(), 1) != 0)
    throw std::system_error(errno, std::generic_category(), "setenv");
}

}  // namespace platform::firebird
