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
//                  refuses to load it through a symbolic link)
//   the rest       symbolic links to the installed files (messages, the
//                  other configuration files)
//
// Two processes whose lock folders differ would both attach the file in the
// shared mode without seeing each other's locks, so the lock folder is
// always the one inside this folder.
#include <string>

namespace fb {

// The installed client's folder on this system.
inline constexpr const char* kInstalledFirebirdRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0/";

// Prepares `folder` (ending in '/') as described above and points this
// process's client library at it: FIREBIRD = the folder, FIREBIRD_LOCK =
// its lock/ folder. Changes nothing when FIREBIRD is set already: the
// caller's own configuration stands. Must run before the
// client's first use and while no other thread runs (it changes the
// environment): after the first use it throws fb::Error. A folder that
// cannot be prepared throws std::system_error (std::filesystem_error).
void useSharedEmbeddedEngine(const std::string& folder, const std::string& installedRoot = kInstalledFirebirdRoot);

}  // namespace fb
