#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/AccountNames.h"
#include "platform/RootTrust.h"
#include "support/InChild.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// A number nobody on a test machine uses.
constexpr gid_t kUnusedId = 4242;

// Runs `lookUp` in a child that sees `groups` as /etc/group (a mount
// namespace of its own); "skipped: ..." where that cannot be set up.
std::string withGroupFile(const std::string& groups, const std::function<std::string()>& lookUp) {
  testing_support::TempDir dir;
  testing_support::writeBytes(dir / "group", groups);
  auto outcome = testing_support::runInChild(
      [&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return "skipped: no mount namespace";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((dir / "group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
          return "skipped: cannot bind a file over /etc/group";
        return lookUp();
      },
      std::chrono::seconds(30));
  return outcome.result;
}

}  // namespace

TEST(AccountNames, NamesOrNothingForNumbersWithoutOne) {
  EXPECT_EQ(userNameOf(0), "root");
  EXPECT_EQ(groupNameOf(0), "root");
  EXPECT_EQ(userNameOf(kUnusedId), std::nullopt);
  EXPECT_EQ(groupNameOf(kUnusedId), std::nullopt);
  EXPECT_EQ(userLabel(0), "root (uid 0)");
  EXPECT_EQ(groupLabel(kUnusedId), "gid 4242");
}

// A group whose entry does not fit the first buffer (thousands of members)
// still has its name: the look-up does not answer "no name" for "too long".
TEST(AccountNames, GroupWithAVastMemberListKeepsItsName) {
  if (::geteuid() != 0) GTEST_SKIP() << "binds a file over /etc/group in a mount namespace";
  std::string members;
  for (int i = 0; i < 5000; ++i) members += (i ? ",member" : "member") + std::to_string(i);
  const std::string result = withGroupFile("root:x:0:\nlaboratorio:x:4242:" + members + "\n",
                                           [] { return groupNameOf(kUnusedId).value_or("no name"); });
  if (result.starts_with("skipped: ")) GTEST_SKIP() << result;
  EXPECT_EQ(result, "laboratorio");
}
