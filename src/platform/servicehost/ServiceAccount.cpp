/*
 * Finds the owner of a folder with stat and names its user and group through the platform account
 * lookups; a name that cannot be found throws with the id in the message.
 */
#include "platform/servicehost/ServiceAccount.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/AccountNames.h"

namespace platform::servicehost {
namespace {

std::string userName(uid_t uid) {
  if (auto name = platform::userNameOf(uid)) return *name;
  throw std::runtime_error("no user name for the owner (uid " + std::to_string(uid) + ")");
}

std::string groupName(gid_t gid) {
  if (auto name = platform::groupNameOf(gid)) return *name;
  throw std::runtime_error("no group name for the owner's group (gid " + std::to_string(gid) + ")");
}

}  // namespace

std::optional<UnitAccount> folderOwnerAccount(const std::string& folder) {
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0)
    throw std::runtime_error("cannot look at " + folder + ": " + std::strerror(errno));
  // A root-owned folder gives no account, so the unit names none and runs as root; otherwise both
  // the user and the group must resolve to names.
  if (st.st_uid == 0) return std::nullopt;
  return UnitAccount{userName(st.st_uid), groupName(st.st_gid)};
}

}  // namespace platform::servicehost
