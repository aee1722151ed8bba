// A program run within a time limit: its answer, its exit, and the limit
// enforced on the program and whatever it started.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/BoundedRun.h"

using namespace platform;

TEST(BoundedRun, AnswerExitAndLimit) {
  BoundedRunOptions quick;
  quick.timeLimit = std::chrono::milliseconds(300);

  BoundedRunResult answer = runBounded({"/bin/sh", "-c", "echo \"$PATH\"; echo gone >&2; exit 3"}, quick);
  EXPECT_TRUE(answer.started);
  EXPECT_FALSE(answer.timedOut);
  EXPECT_EQ(answer.exitStatus, 3);
  EXPECT_EQ(answer.output, "/usr/bin:/bin\n") << "a clean environment, stderr not mixed in";

  BoundedRunResult hung = runBounded({"/bin/sh", "-c", "sleep 30 & sleep 30"}, quick);
  EXPECT_TRUE(hung.started);
  EXPECT_TRUE(hung.timedOut);

  BoundedRunResult killed = runBounded({"/bin/sh", "-c", "kill -SEGV $$"}, quick);
  EXPECT_EQ(killed.signal, SIGSEGV);

  BoundedRunResult missing = runBounded({"/nonexistent/program"}, quick);
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.errorText.find("No such file"), std::string::npos) << missing.errorText;
}
