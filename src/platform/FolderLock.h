#pragma once
// An exclusive advisory lock (flock) on a folder, shared by every process
// that writes files in it the same way. The folder is locked, not a file in
// it: files there are replaced by rename, and a lock on a replaced file's
// inode would no longer exclude anybody. The lock belongs to the open folder
// and ends when its descriptor is closed.
#include <chrono>
#include <string>

#include "platform/UniqueFd.h"

namespace platform {

// Opens a folder for lookups and locking. A folder that may be searched but
// not listed is opened for lookups only (it then cannot be locked). Throws
// std::system_error naming `what` when the folder cannot be opened.
UniqueFd openFolder(const std::string& path, const std::string& what);

struct LockResult {
  bool locked = false;
  std::string reason;  // why not, when not locked
};

// Takes the lock of the open folder `folderFd`, waiting at most `wait` for
// another holder to let go.
LockResult lockFolder(int folderFd, std::chrono::milliseconds wait);

}  // namespace platform
