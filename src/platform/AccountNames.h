#pragma once
// The names of users and groups, looked up by number.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// Nothing when the number has no name; throws std::system_error when the
// look-up itself fails (the account database cannot be read, a name service
// is down).
std::optional<std::string> userNameOf(uid_t uid);
std::optional<std::string> groupNameOf(gid_t gid);

}  // namespace platform
