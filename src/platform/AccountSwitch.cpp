/*
 * Hands a root process over to the account owning a folder. folderOwner reads the folder's owner
 * and group without following links. becomeAccount drops the supplementary groups, sets the group,
 * then the user, and verifies that root cannot be regained.
 */
#include "platform/AccountSwitch.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace platform {

Account folderOwner(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0)
    throw std::runtime_error("cannot look at " + path + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error(path + " is not a folder");
  return {st.st_uid, st.st_gid};
}

bool ownedByThisProcess(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

void becomeAccount(const Account& account) {
  if (::setgroups(0, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "setgroups");
  // The group is set before the user, because once the user is no longer root the group can no
  // longer be changed.
  if (::setresgid(account.gid, account.gid, account.gid) != 0)
    throw std::system_error(errno, std::generic_category(), "setresgid " + std::to_string(account.gid));
  if (::setresuid(account.uid, account.uid, account.uid) != 0)
    throw std::system_error(errno, std::generic_category(), "setresuid " + std::to_string(account.uid));
  // Root counts as regainable if setuid(0) succeeds or the effective user is still 0.
  if (account.uid != 0 && (::setuid(0) == 0 || ::geteuid() == 0))
    throw std::system_error(EPERM, std::generic_category(), "root could be regained after the switch");
}

}  // namespace platform
