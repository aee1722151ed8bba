#pragma once
// What a process running as root may take code or configuration from.
//
// A file root runs or reads must be one that only root can change: owned by
// root and writable by neither its group nor others. The folders above it
// count too, since whoever can write a folder can put another file under the
// same name; a folder that others may write is safe only when it is sticky
// and root's (/tmp): then nobody else may rename or delete what root put
// there. Only a missing name counts as nothing to fear: a name that cannot
// be looked at for another reason (a loop of links, a share that refuses
// root, an I/O error) is a problem, since what it hides is not known.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

struct TrustProblem {
  std::string path;    // the entry at fault
  std::string reason;  // "is owned by korvato (uid 999)", "is writable by its group (korvato)",
                       // "cannot be checked: Too many levels of symbolic links", ...
  std::string fix;     // a command an administrator can run
};

// The entry at `path` itself (a symbolic link is looked at, not followed:
// its own bits mean nothing, only its owner). Nothing when it is missing or
// root's alone.
std::optional<TrustProblem> untrustedEntry(const std::string& path);

// The folders that hold `path` (an absolute path whose links the caller has
// resolved), from its own folder up to "/".
std::optional<TrustProblem> untrustedFolderAbove(const std::string& path);

// Every name the path passes through: the entry, the folders above it and,
// for a symbolic link, the same again for what it points to (each link of a
// chain). A missing name is fine only where nobody but root could make it:
// the nearest folder that exists must be root's and writable by root alone
// (sticky or not). Nothing when all of it is root's alone.
std::optional<TrustProblem> untrustedPath(const std::string& path);

// The problem of a name that could not be looked at for another reason
// than "missing" (`error`, an errno value): what cannot be seen cannot be
// trusted.
TrustProblem uncheckableEntry(const std::string& path, int error);

// The name of a user or group for messages: "korvato (uid 999)", or only the
// number when it has no name or the name cannot be looked up.
std::string userLabel(uid_t uid);
std::string groupLabel(gid_t gid);

}  // namespace platform
