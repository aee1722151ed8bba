#include "platform/AccountNames.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace platform {
namespace {

// An entry larger than this (a group with a vast member list) is taken
// for a broken account database rather than read.
constexpr size_t kLargestEntry = 16 << 20;

// One look-up through the reentrant call `lookUp`: the buffer grows while
// the entry does not fit. Nothing when there is no such entry; any other
// failure (the account database unreadable, a directory service down)
// throws, since "no name" would be a guess.
template <class Entry, class Id>
std::optional<std::string> nameOf(int (*lookUp)(Id, Entry*, char*, size_t, Entry**), char* Entry::*name, Id id,
                                  const char* kind) {
  std::vector<char> buffer(16384);
  for (;;) {
    Entry entry{};
    Entry* found = nullptr;
    const int error = lookUp(id, &entry, buffer.data(), buffer.size(), &found);
    if (found) return std::string(entry.*name);
    if (error == ERANGE && buffer.size() < kLargestEntry) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // The C library answers "no entry" as 0; some name services as ENOENT or ESRCH.
    if (error == 0 || error == ENOENT || error == ESRCH) return std::nullopt;
    throw std::system_error(error, std::generic_category(),
                            std::string("cannot look up the name of ") + kind + " " + std::to_string(id));
  }
}

}  // namespace

std::optional<std::string> userNameOf(uid_t uid) { return nameOf(&::getpwuid_r, &passwd::pw_name, uid, "uid"); }

std::optional<std::string> groupNameOf(gid_t gid) { return nameOf(&::getgrgid_r, &group::gr_name, gid, "gid"); }

}  // namespace platform
