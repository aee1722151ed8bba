#pragma once
// Whole-file writes that never leave a half-written file under the target
// name: the bytes go to a temporary file beside it, which is then renamed
// over the target (or linked to it, when the target must not exist yet).
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

struct AtomicWriteOptions {
  mode_t mode = 0666;      // access rights of the new file, narrowed by the umask...
  bool exactMode = false;  // ...unless this is set (keeps an existing file's rights)
  bool replace = true;     // false: fail with EEXIST when the target exists
  bool sync = false;       // fsync before the file takes the target's name
};

// Writes the parts, one after the other, as the file's whole content.
// Throws std::system_error naming `path`; the target is then unchanged and
// no temporary file remains.
void writeFileAtomically(const std::string& path, std::initializer_list<std::string_view> parts,
                         const AtomicWriteOptions& options = {});

}  // namespace platform
