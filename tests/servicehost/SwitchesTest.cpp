/*
 * Checks that parseSwitches turns arguments into install, uninstall and silent flags. A switch is
 * a single leading slash or dash followed by the exact word in any letter case. Anything else sets
 * no flag: a missing or doubled prefix, a backslash, a longer or shorter word, a lone slash, or an
 * empty string.
 */
#include <gtest/gtest.h>

#include "platform/servicehost/Switches.h"

using platform::servicehost::parseSwitches;

namespace {

struct Case {
  std::vector<std::string> args;
  bool install, uninstall, silent;
};

TEST(Switches, SlashOrDashAndAnyLetterCase) {
  const Case cases[] = {
      {{}, false, false, false},
      {{"/INSTALL"}, true, false, false},
      {{"-install"}, true, false, false},
      {{"/Install", "-SiLeNt"}, true, false, true},
      {{"-UNINSTALL", "/silent"}, false, true, true},
      {{"/uninstall"}, false, true, false},
      {{"/silent"}, false, false, true},
  };
  for (const auto& c : cases) {
    auto s = parseSwitches(c.args);
    std::string args;
    // The arguments joined with spaces label any failing expectation, so a failure shows which
    // case it came from.
    for (const auto& a : c.args) args += a + " ";
    EXPECT_EQ(s.install, c.install) << args;
    EXPECT_EQ(s.uninstall, c.uninstall) << args;
    EXPECT_EQ(s.silent, c.silent) << args;
  }
}

TEST(Switches, NearMissesAreNotSwitches) {
  for (const std::string arg : {"INSTALL", "--install", "/installer", "/instal", "+install", "\\install", "/", ""}) {
    auto s = parseSwitches({arg});
    EXPECT_FALSE(s.install || s.uninstall || s.silent) << arg;
  }
}

}  // namespace
