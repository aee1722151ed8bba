// Several processes writing one log: the service and the operator commands
// do, and any of them can be killed at any moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "log/ULog.h"
#include "platform/UniqueFd.h"
#include "support/ChildProcess.h"  // waitUntil
#include "support/LocaleScope.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using testing_support::entriesIn;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

constexpr auto kTimeout = 120s;

// Runs `work` in a forked process, which ends with status 0 once it has
// returned (1 when it threw).
pid_t forkRunning(const std::function<void()>& work) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int status = 0;
    try {
      work();
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  return pid;
}

// Waits for the processes; those still running at the time-out are killed.
// Answers whether every one ended with status 0.
bool allSucceed(const std::vector<pid_t>& pids) {
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!testing_support::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, left)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

// The log's lines (split at CR LF) without their timestamps; fails the
// test on a line that has neither the form of a written line nor is empty.
std::vector<std::string> messagesOf(const std::string& bytes) {
  static const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\t(.+))");
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the log does not end with CR LF";
      break;
    }
    std::string text = bytes.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(text, m, line))
      out.push_back(m[1]);
    else
      ADD_FAILURE() << "not a log line: " << text;
    start = end + 2;
  }
  return out;
}

// Old content of the given size in the log's own form.
std::string oldLines(size_t size) {
  const std::string line = "01/02/2020 10:11:12\tlinha antiga de um log cheio\r\n";
  std::string out;
  while (out.size() + line.size() <= size) out += line;
  return out;
}

class LogWriters : public ::testing::Test {
 protected:
  testing_support::LocaleScope locale{"pt_BR.UTF-8"};
  TempDir dir;
  std::string file = dir / "zurivezazoro.txt";
};

// Four processes, each writing its lines as fast as it can: every line
// lands, once, and each writer's lines stand newest first.
TEST_F(LogWriters, ConcurrentProcessesLoseNoLine) {
  constexpr int kWriters = 4, kLines = 200;
  const std::string old = oldLines(200000);
  writeBytes(file, old);
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w)
    pids.push_back(forkRunning([&, w] {
      TLog log(file, 1000000);
      for (int i = 0; i < kLines; ++i) log.write("w" + std::to_string(w) + " " + std::to_string(i));
    }));
  ASSERT_TRUE(allSucceed(pids));

  std::string bytes = readBytes(file);
  ASSERT_TRUE(bytes.ends_with(old));
  std::map<int, std::vector<int>> linesOf;  // writer -> its line numbers, top to bottom
  for (const auto& m : messagesOf(bytes.substr(0, bytes.size() - old.size()))) {
    int w = 0, i = 0;
    ASSERT_EQ(std::sscanf(m.c_str(), "w%d %d", &w, &i), 2) << m;
    linesOf[w].push_back(i);
  }
  ASSERT_EQ(linesOf.size(), static_cast<size_t>(kWriters));
  for (const auto& [w, numbers] : linesOf) {
    std::vector<int> expected;
    for (int i = kLines - 1; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(numbers, expected) << "writer " << w;
  }
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Writers killed at random moments of their writes (on a log large enough
// that a write takes a while): each later write works, the log stays whole,
// and no file of theirs stays behind once a write has run after them.
TEST_F(LogWriters, KilledWritersLeaveNothingInTheWay) {
  const std::string old = oldLines(900000);
  writeBytes(file, old);
  std::mt19937 random(20261213);
  for (int round = 0; round < 30; ++round) {
    pid_t pid = forkRunning([&, round] {
      TLog log(file, 1000000);
      auto end = std::chrono::steady_clock::now() + 10s;  // bounded even if nobody kills it
      for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
        log.write("k" + std::to_string(round) + " " + std::to_string(i));
    });
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 6000)(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    TLog(file, 1000000).write("after round " + std::to_string(round));
  }
  std::string bytes = readBytes(file);
  ASSERT_TRUE(bytes.ends_with(old)) << "the old content was damaged";
  auto messages = messagesOf(bytes.substr(0, bytes.size() - old.size()));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "after round 29");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Another process holds the log folder's lock and does not let go: a write
// still happens after the bounded wait and tells the system report; while
// that holder is stuck, later writes do not wait again; once it has let
// go, writes take the lock again.
TEST_F(LogWriters, StuckLockHolderDoesNotStopTheWriter) {
  pid_t holder = forkRunning([&] {
    platform::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (::flock(folder.get(), LOCK_EX) != 0) return;
    std::this_thread::sleep_for(kTimeout);
  });
  ASSERT_GT(holder, 0);
  struct EndHolder {
    pid_t pid;
    ~EndHolder() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } endHolder{holder};
  platform::UniqueFd probe(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto heldElsewhere = [&] {
    if (::flock(probe.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(probe.get(), LOCK_UN);
    return false;
  };
  ASSERT_TRUE(testing_support::waitUntil(heldElsewhere, 30s));

  TLog log(file, 1000000);
  auto writeTelling = [&](const std::string& message) {
    testing::internal::CaptureStderr();
    log.write(message);
    return testing::internal::GetCapturedStderr();
  };
  std::string report = writeTelling("while stuck");
  EXPECT_NE(report.find("Log " + file + ": lock not obtained within 2000 ms; the line is written without the lock"),
            std::string::npos)
      << report;
  report = writeTelling("still stuck");
  EXPECT_NE(report.find("an earlier wait for it has not ended"), std::string::npos) << report;
  EXPECT_EQ(messagesOf(readBytes(file)), (std::vector<std::string>{"still stuck", "while stuck"}));

  ::kill(holder, SIGKILL);
  EXPECT_TRUE(testing_support::waitUntil([&] { return writeTelling("free again").empty(); }, 30s));
}

}  // namespace
