// Opening files that must be regular: what stands at the name decides,
// and nothing ever waits for the other end of a FIFO.
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>

#include "support/InChild.h"
#include "support/TempDir.h"

using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

// The outcome of an operation in a child process (a blocked open would
// otherwise hold the test): "ok", or the error's type and text.
std::string outcomeOf(const std::function<void()>& operation) {
  auto outcome = testing_support::runInChild(
      [&] {
        try {
          operation();
          return std::string("ok");
        } catch (const platform::NotARegularFileError& e) {
          return std::string("not regular: ") + e.what();
        } catch (const platform::FileTooLargeError& e) {
          return std::string("too large: ") + e.what();
        } catch (const std::system_error& e) {
          return std::string("system: ") + e.what();
        }
      },
      std::chrono::seconds(30));
  return outcome.ended ? outcome.result : "blocked";
}

}  // namespace

TEST(RegularFile, OnlyRegularFilesAreOpenedAndNothingWaits) {
  TempDir dir;
  writeBytes(dir / "file", "0123456789");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  using platform::openRegularForReading;
  using platform::openRegularForWriting;
  using platform::readRegularFile;

  struct Case {
    const char* what;
    std::function<void()> operation;
    std::string expected;  // start of the outcome
  } cases[] = {
      {"read a file", [&] { readRegularFile(dir / "file", 10); }, "ok"},
      {"read one byte over the limit", [&] { readRegularFile(dir / "file", 9); },
       "too large: " + dir / "file is larger than 9 bytes"},
      {"read a FIFO", [&] { openRegularForReading(dir / "fifo"); }, "not regular: " + dir / "fifo is not a regular file"},
      {"read a folder", [&] { openRegularForReading(dir / "folder"); }, "not regular: "},
      {"read through a link", [&] { readRegularFile(dir / "link", 10); }, "ok"},
      {"read through a link refused", [&] { openRegularForReading(dir / "link", {.followLinks = false}); }, "system: "},
      {"read a missing file", [&] { openRegularForReading(dir / "missing"); }, "system: "},
      {"write a FIFO without reader", [&] { openRegularForWriting(dir / "fifo"); }, "not regular: "},
      {"write a FIFO with a reader",
       [&] {
         platform::UniqueFd reader(::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK));
         openRegularForWriting(dir / "fifo");
       },
       "not regular: "},
      {"write through a link", [&] { openRegularForWriting(dir / "link"); }, "system: "},
      {"write a new file", [&] { openRegularForWriting(dir / "new"); }, "ok"},
  };
  for (const auto& c : cases) {
    std::string outcome = outcomeOf(c.operation);
    EXPECT_EQ(outcome.rfind(c.expected, 0), 0u) << c.what << ": " << outcome;
  }
  EXPECT_EQ(testing_support::readBytes(dir / "file"), "0123456789");  // the link was not written through
}
