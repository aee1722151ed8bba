/*
 * Finds the owner of a folder with stat and turns its user and group ids into names through the
 * reentrant passwd and group lookups; it returns no account when root owns the folder.
 */
#include "platform/servicefw/ServiceAccount.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace servicefw {
namespace {

std::string userName(uid_t uid) {
  // The entry's name points into this buffer, so the name is copied into the returned string
  // before the buffer is freed; an entry larger than 16384 bytes fails with ERANGE and throws.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  int err = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
  // A null result with err 0 means no such user exists; a nonzero err adds its text to the
  // message.
  if (!found)
    throw std::runtime_error("no user name for the owner (uid " + std::to_string(uid) + ")" +
                             (err ? std::string(": ") + std::strerror(err) : ""));
  return entry.pw_name;
}

std::string groupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  int err = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
  if (!found)
    throw std::runtime_error("no group name for the owner's group (gid " + std::to_string(gid) + ")" +
                             (err ? std::string(": ") + std::strerror(err) : ""));
  return entry.gr_name;
}

}  // namespace

std::optional<UnitAccount> folderOwnerAccount(const std::string& folder) {
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0)
    throw std::runtime_error("cannot look at " + folder + ": " + std::strerror(errno));
  // A root-owned folder gives no account, so the unit names none and runs as root.
  if (st.st_uid == 0) return std::nullopt;
  return UnitAccount{userName(st.st_uid), groupName(st.st_gid)};
}

}  // namespace servicefw
