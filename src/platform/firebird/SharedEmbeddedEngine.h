#pragma once
// The embedded engine's shared mode for the processes of one program.
//
// In its default mode the embedded engine opens a database file for one
// process only ("Database already opened with engine instance, incompatible
// with current"). In its shared mode (SuperClassic) every process that keeps
// its locks in the same lock folder may attach the file at the same time.
// The client library reads the mode from the firebird.conf of the folder
// that the FIREBIRD environment variable names, and the lock folder from
// FIREBIRD_LOCK, once, on its first use. So the program gets a folder of its
// own:
//
//   firebird.conf  "ServerMode = SuperClassic", providers without the
//                  loopback fall-through, then an include of the
//                  installed firebird.conf (the first value of a setting
//                  wins); written only when missing, so local edits stay
//   lock/          the lock folder every process of the program shares
//   intl/          the installed character-set module, copied (the engine
//                  refuses to load it through a symbolic link) and copied
//                  again whenever its bytes differ from the installed ones
//   the rest       symbolic links to the installed files (messages, the
//                  other configuration files)
//
// Two processes whose lock folders differ would both attach the file in the
// shared mode without seeing each other's locks, so the lock folder is
// always the one inside this folder.
//
// The engine loads modules and reads configuration from the folder, so the
// folder is made by whoever owns the program's folder: the program itself
// when its user owns it, or root (an installation) for a service user who
// only gets the lock folder. A symbolic link or anything else at the
// folder's name is never used.
#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace platform::firebird {

// The installed client's folder on this system.
inline constexpr const char* kInstalledFirebirdRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0/";

// The folder cannot be used: missing where this process may not make it, a
// link or something else at its name.
class EngineFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The account that gets the lock folder when the folder's maker is another
// (root making it for the service's user).
struct LockFolderOwner {
  uid_t uid;
  gid_t gid;
};

// Makes `folder` (ending in '/') as described above, or brings it up to
// date. Throws EngineFolderError for a link or other entry at its name,
// std::system_error (std::filesystem_error) when it cannot be written.
void prepareSharedEngineFolder(const std::string& folder, const std::optional<LockFolderOwner>& lockOwner = std::nullopt,
                               const std::string& installedRoot = kInstalledFirebirdRoot);

// Points this process's client library at `folder`: FIREBIRD = the folder,
// FIREBIRD_LOCK = its lock/ folder; with `prepare`, prepares it first, else
// it must exist (EngineFolderError otherwise). Changes nothing when FIREBIRD
// is set already: the caller's own configuration stands. Must run before
// the client's first use and while no other thread runs (it changes the
// environment): after the first use it throws platform::firebird::Error.
void useSharedEmbeddedEngine(const std::string& folder, bool prepare,
                             const std::string& installedRoot = kInstalledFirebirdRoot);

}  // namespace platform::firebird
