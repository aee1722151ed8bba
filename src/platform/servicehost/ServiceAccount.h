#pragma once
// The account a service unit runs under.
#include <optional>
#include <string>

namespace platform::servicehost {

struct UnitAccount {
  std::string user;
  std::string group;
};

// The user and group that own the executable's folder, which
// must be able to write there (logs, temp/, self-update). Empty when the
// owner is root: the unit then names no account and runs as root. Throws
// std::runtime_error when the folder or its owner cannot be looked up.
std::optional<UnitAccount> folderOwnerAccount(const std::string& folder);

}  // namespace platform::servicehost
