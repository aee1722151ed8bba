#include "platform/AccountNames.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

namespace platform {

std::optional<std::string> userNameOf(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
  if (!found) return std::nullopt;
  return std::string(entry.pw_name);
}

std::optional<std::string> groupNameOf(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
  if (!found) return std::nullopt;
  return std::string(entry.gr_name);
}

}  // namespace platform
