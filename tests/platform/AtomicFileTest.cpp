// Whole-file writes through an unnamed temporary file, and through a named
// one (what a file system without unnamed files gets).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "platform/AtomicFile.h"
#include "support/TempDir.h"

using testing_support::entriesIn;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

// Each test runs once with an unnamed temporary file and once with a named one, so both write
// paths meet the same expectations.
struct Kind {
  const char* name;
  bool unnamed;
};
const Kind kKinds[] = {{"unnamed temporary", true}, {"named temporary", false}};

TEST(AtomicFile, ReplacesOrRefusesAndLeavesNothingElse) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    const std::string target = dir / "file.txt";
    platform::AtomicWriteOptions options;
    options.unnamedTemporary = kind.unnamed;

    // The contents are given as pieces written one after another: "first " and "version" give
    // "first version".
    platform::writeFileAtomically(target, {"first ", "version"}, options);
    EXPECT_EQ(readBytes(target), "first version");
    platform::writeFileAtomically(target, {"second"}, options);
    EXPECT_EQ(readBytes(target), "second");

    // With replace off, an existing target makes the write fail with EEXIST and keeps its bytes; a
    // new name is still created, with exactly mode 0640.
    options.replace = false;
    options.mode = 0640;
    options.exactMode = true;
    try {
      platform::writeFileAtomically(target, {"third"}, options);
      ADD_FAILURE() << "an existing file was replaced";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EEXIST);
    }
    EXPECT_EQ(readBytes(target), "second");
    platform::writeFileAtomically(dir / "new.txt", {"new"}, options);
    EXPECT_EQ(readBytes(dir / "new.txt"), "new");
    struct stat st{};
    ASSERT_EQ(::stat((dir / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only file.txt and new.txt remain, so no temporary file outlived the refused or the completed
    // writes.
    EXPECT_EQ(entriesIn(dir.path()), 2u);
  }
}

// A write that the file system refuses part-way (the process's file size
// limit, which root cannot bypass) leaves the target and no temporary file.
TEST(AtomicFile, RefusedWriteLeavesTheTargetAndNoTemporary) {
  // With SIGXFSZ ignored, going past the file size limit makes the write fail with an error
  // instead of ending the process.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    const std::string target = dir / "file.txt";
    writeBytes(target, "kept");
    platform::AtomicWriteOptions options;
    options.unnamedTemporary = kind.unnamed;
    rlimit small = saved;
    small.rlim_cur = 4096;
    // The 4096-byte limit is below the 10000 bytes written, so the write starts and is refused
    // part-way.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(platform::writeFileAtomically(target, {std::string(10000, 'x')}, options), std::system_error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The target still holds its earlier bytes and is the only entry, so the half-written
    // temporary file was removed.
    EXPECT_EQ(readBytes(target), "kept");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
  }
  std::signal(SIGXFSZ, previous);
}

}  // namespace
