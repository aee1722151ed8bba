// A text as one word for /bin/sh, read back unchanged by the shell.
#include <gtest/gtest.h>

#include "platform/ShellQuote.h"
#include "support/TempDir.h"

using testing_support::readBytes;

TEST(ShellQuote, SingleQuotesWithQuoteEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "''"},
      {"/opt/a b/svc", "'/opt/a b/svc'"},
      {"it's", "'it'\\''s'"},
      {"$HOME `x` \"q\" \\ *", "'$HOME `x` \"q\" \\ *'"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(platform::shellQuote(text), quoted) << text;
  // and the shell reads each back unchanged
  testing_support::TempDir dir;
  for (const auto& [text, quoted] : cases) {
    ASSERT_EQ(testing_support::runShell("printf %s " + quoted + " > '" + dir.path() + "out'"), 0);
    EXPECT_EQ(readBytes(dir / "out"), text);
  }
}
