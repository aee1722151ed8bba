// The account a unit runs under is the owner of the executable's folder,
// its user and its group each looked up by their own id.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/servicehost/ServiceAccount.h"
#include "support/TempDir.h"

using namespace platform::servicehost;

namespace {

struct OwnerCase {
  std::string name;
  uid_t uid;
  gid_t gid;
  std::optional<UnitAccount> account;  // the expected answer when `error` is empty
  std::string error;                   // part of the expected error text
};

// An id above the system's accounts that names no user (or group).
uid_t unnamedUid() {
  uid_t id = 54321;
  while (::getpwuid(id)) ++id;
  return id;
}
gid_t unnamedGid() {
  gid_t id = 54321;
  while (::getgrgid(id)) ++id;
  return id;
}

// Only root may give a folder away; anyone may give it to themselves.
std::vector<OwnerCase> ownerCases() {
  if (::geteuid() != 0) {
    const passwd* me = ::getpwuid(::geteuid());
    const group* myGroup = ::getgrgid(::getegid());
    if (!me || !myGroup) return {};
    return {{"the test's own user", ::geteuid(), ::getegid(), UnitAccount{me->pw_name, myGroup->gr_name}, ""}};
  }
  const passwd* nobody = ::getpwnam("nobody");
  const group* adm = ::getgrnam("adm");
  if (!nobody || !adm) return {};
  uid_t noUser = unnamedUid();
  gid_t noGroup = unnamedGid();
  return {
      {"root: no account, the unit runs as root", 0, 0, std::nullopt, ""},
      {"root user, other group: still root", 0, adm->gr_gid, std::nullopt, ""},
      // A group other than the user's own: a group looked up by the user's id shows.
      {"nobody:adm", nobody->pw_uid, adm->gr_gid, UnitAccount{"nobody", "adm"}, ""},
      {"user without a name", noUser, adm->gr_gid, std::nullopt, "no user name for the owner (uid " + std::to_string(noUser) + ")"},
      {"group without a name", nobody->pw_uid, noGroup, std::nullopt,
       "no group name for the owner's group (gid " + std::to_string(noGroup) + ")"},
  };
}

TEST(FolderOwnerAccount, TheFoldersOwnerByName) {
  auto cases = ownerCases();
  ASSERT_FALSE(cases.empty()) << "the accounts the cases use are missing (nobody, adm, or the test's own)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string folder = dir / "Korvato";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.uid, c.gid), 0);
    if (!c.error.empty()) {
      try {
        folderOwnerAccount(folder);
        ADD_FAILURE() << "an owner without a name was accepted";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
      continue;
    }
    auto account = folderOwnerAccount(folder);
    ASSERT_EQ(account.has_value(), c.account.has_value());
    if (!account) continue;
    EXPECT_EQ(account->user, c.account->user);
    EXPECT_EQ(account->group, c.account->group);
  }
}

TEST(FolderOwnerAccount, MissingFolderIsAnErrorNamingIt) {
  testing_support::TempDir dir;
  try {
    folderOwnerAccount(dir / "missing");
    FAIL() << "a missing folder had an owner";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot look at " + dir / "missing" + ": No such file or directory"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
