/*
 * Tests the platform file helpers: the running program's path and its split into folder and file
 * name, existence checks, one-level folder creation, best-effort and reporting removal, and
 * copying that never overwrites. Failing calls must throw std::system_error carrying the errno and
 * the path at fault, or return false for the best-effort helpers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "support/InChild.h"
#include "support/TempDir.h"

using namespace platform;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

TEST(FileSystem, ExecutablePathAndFolder) {
  std::string exe = executablePath();
  // The test program is built as test_platform, so its own path ends in that name.
  EXPECT_EQ(fileNameOf(exe), "test_platform");
  EXPECT_EQ(folderOf(exe) + fileNameOf(exe), exe);
  // folderOf keeps the trailing slash, so folder plus name rebuilds the path; a bare name has an
  // empty folder.
  EXPECT_EQ(folderOf(exe).back(), '/');
  EXPECT_EQ(folderOf("name"), "");
}

TEST(FileSystem, FileAndFolderTests) {
  TempDir dir;
  writeBytes(dir / "f", "x");
  EXPECT_TRUE(fileExists(dir / "f"));
  // A folder is not a file for fileExists, and a file is not a folder for folderExists.
  EXPECT_FALSE(fileExists(dir.path()));
  EXPECT_TRUE(folderExists(dir.path()));
  EXPECT_FALSE(folderExists(dir / "f"));
  EXPECT_TRUE(createFolder(dir / "sub"));
  // createFolder answers false when the folder is already there, or when its parent is missing, as
  // with "a/b".
  EXPECT_FALSE(createFolder(dir / "sub"));
  EXPECT_FALSE(createFolder(dir / "a/b"));  // one level only
  EXPECT_TRUE(deleteFileBestEffort(dir / "f"));
  // Deleting a missing file answers false instead of throwing.
  EXPECT_FALSE(deleteFileBestEffort(dir / "f"));
}

// The removal whose caller needs the reason carries it, with the path.
TEST(FileSystem, RemovalSaysWhyNothingWasRemoved) {
  TempDir dir;
  writeBytes(dir / "f", "x");
  removeFile(dir / "f");
  EXPECT_FALSE(fileExists(dir / "f"));
  for (const std::string& path : {dir / "f", dir.path()}) {
    try {
      removeFile(path);
      ADD_FAILURE() << path << " removed";
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      // Removing the temporary folder itself fails with EISDIR, and removing the deleted file
      // fails with ENOENT.
      EXPECT_EQ(e.code().value(), path == dir.path() ? EISDIR : ENOENT) << e.what();
    }
  }
}

TEST(FileSystem, CopyNeverOverwrites) {
  TempDir dir;
  writeBytes(dir / "src", std::string(200000, 'a'));
  writeBytes(dir / "existing", "keep");
  copyFileNoOverwrite(dir / "src", dir / "copy");
  EXPECT_EQ(readBytes(dir / "copy"), std::string(200000, 'a'));
  struct Case {
    const char* name;
    std::string source, target;
    int error;  // the code, with the path that failed in the text
    std::string named;
  };
  const Case cases[] = {
      {"target there", dir / "src", dir / "existing", EEXIST, dir / "existing"},
      {"source missing", dir / "missing", dir / "other", ENOENT, dir / "missing"},
      {"target folder missing", dir / "src", dir / "nowhere/copy", ENOENT, dir / "nowhere/copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      copyFileNoOverwrite(c.source, c.target);
      ADD_FAILURE() << "copied";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  // After the failed copies the existing target is unchanged and no file named "other" was
  // created.
  EXPECT_EQ(readBytes(dir / "existing"), "keep");
  EXPECT_FALSE(fileExists(dir / "other"));
  // A folder as source raises NotARegularFileError, and no target is left behind.
  EXPECT_THROW(copyFileNoOverwrite(dir.path(), dir / "of-a-folder"), NotARegularFileError);
  EXPECT_FALSE(fileExists(dir / "of-a-folder"));
}

// A write that fails half-way (here the file size limit) is said, and the
// half copy is gone.
TEST(FileSystem, CopyThatFailsHalfWayLeavesNothing) {
  TempDir dir;
  writeBytes(dir / "src", std::string(200000, 'a'));
  // The file size limit and the ignored SIGXFSZ apply only inside the child, so the test process
  // keeps its own limits.
  testing_support::ChildOutcome outcome = testing_support::runInChild(
      [&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        // The 100000-byte limit is half of the 200000-byte source, so the copy fails midway with
        // EFBIG.
        rlimit limit{100000, 100000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
        try {
          copyFileNoOverwrite(dir / "src", dir / "copy");
          return "copied";
        } catch (const std::system_error& e) {
          return std::string(e.what());
        }
      },
      std::chrono::seconds(30));
  ASSERT_TRUE(outcome.ended);
  // The message is the target path, ": ", then the system text for EFBIG, and the partial copy has
  // been removed.
  EXPECT_EQ(outcome.result, dir / "copy" + ": " + std::strerror(EFBIG));
  EXPECT_FALSE(fileExists(dir / "copy"));
}
