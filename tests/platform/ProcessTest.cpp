#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/Process.h"
#include "support/TempDir.h"

using namespace platform;

// The exit status is the answer; a program that never ran is an error that
// says which program and why.
TEST(RunAndWait, ExitStatusOrWhyTheProgramDidNotStart) {
  EXPECT_EQ(runAndWait({"sh", "-c", "exit 0"}), 0);
  EXPECT_EQ(runAndWait({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(runAndWait({"sh", "-c", "kill -TERM $$"}), -1);

  testing_support::TempDir dir;
  testing_support::writeBytes(dir / "not-executable", "#!/bin/sh\n");
  struct Case {
    std::string program;
    int error;
  };
  const Case cases[] = {
      {"zurivezazoro-no-such-program", ENOENT},
      {dir / "not-executable", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    try {
      runAndWait({c.program});
      ADD_FAILURE() << "started";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.program), std::string::npos) << e.what();
    }
  }
}
