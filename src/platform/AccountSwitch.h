#pragma once
// A root process handing its work over to an ordinary account for good.
#include <sys/types.h>

#include <string>

namespace platform {

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The user and group that own the folder at `path` (a link there is not
// followed). Throws std::runtime_error naming the path when nothing or
// something other than a folder stands there.
Account folderOwner(const std::string& path);

// Whether this process's effective user owns the folder at `path`.
bool ownedByThisProcess(const std::string& path);

// Drops every group, then takes the account's group and user, for the
// whole process and for good (root cannot be regained). Throws
// std::system_error when a step fails or root could still come back. Only
// while no other thread runs.
void becomeAccount(const Account& account);

}  // namespace platform
