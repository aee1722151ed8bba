#pragma once
// Whole-file writes that never leave a half-written file under the target
// name. The bytes go to a file without a name (O_TMPFILE) in the target's
// folder, which gets a name only once it is complete: the target's own
// (when it must not exist yet), or a random temporary one that is then
// renamed over the target. A writer killed at any moment thus leaves at
// most a complete file under a random name, which never stands in the way
// of a later write (removeLeftoverTemporaries clears such files). On a file
// system that refuses unnamed files the bytes go to a randomly named file
// from the start.
#include <sys/types.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct AtomicWriteOptions {
  mode_t mode = 0666;      // access rights of the new file, narrowed by the umask...
  bool exactMode = false;  // ...unless this is set (keeps an existing file's rights)
  bool replace = true;     // false: fail with EEXIST when the target exists
  bool sync = false;       // fsync before the file takes the target's name
  // Owner and group for the new file (an existing file's, to keep them),
  // set as far as the process may: root sets both, the owner of a file may
  // set a group it belongs to; otherwise the file keeps the writer's.
  std::optional<uid_t> owner = std::nullopt;
  std::optional<gid_t> group = std::nullopt;
  // false: a named temporary file from the start, as on a file system that
  // refuses unnamed files (for tests of that path).
  bool unnamedTemporary = true;
};

// Writes the parts, one after the other, as the file's whole content.
// Throws std::system_error naming `path`; the target is then unchanged and
// no temporary file remains.
void writeFileAtomically(const std::string& path, std::initializer_list<std::string_view> parts,
                         const AtomicWriteOptions& options = {});

// The same for the file `name` in the open folder `folderFd`; `path` is
// the name errors give.
void writeFileAtomicallyAt(int folderFd, const std::string& name, const std::string& path,
                           std::initializer_list<std::string_view> parts, const AtomicWriteOptions& options = {});

// Deletes the temporary files that writers of `name` killed part-way left
// in the folder (also those of the earlier "<name>.tmp<pid>.<n>" form).
// Only for a caller that excludes every other writer of `name` (a lock).
void removeLeftoverTemporaries(int folderFd, const std::string& name);

}  // namespace platform
