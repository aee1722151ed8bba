#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "support/TempDir.h"

using namespace platform;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

TEST(FileSystem, ExecutablePathAndFolder) {
  std::string exe = executablePath();
  EXPECT_EQ(fileNameOf(exe), "test_platform");
  EXPECT_EQ(folderOf(exe) + fileNameOf(exe), exe);
  EXPECT_EQ(folderOf(exe).back(), '/');
  EXPECT_EQ(folderOf("name"), "");
}

TEST(FileSystem, FileAndFolderTests) {
  TempDir dir;
  writeBytes(dir / "f", "x");
  EXPECT_TRUE(fileExists(dir / "f"));
  EXPECT_FALSE(fileExists(dir.path()));
  EXPECT_TRUE(folderExists(dir.path()));
  EXPECT_FALSE(folderExists(dir / "f"));
  EXPECT_TRUE(createFolder(dir / "sub"));
  EXPECT_FALSE(createFolder(dir / "sub"));
  EXPECT_FALSE(createFolder(dir / "a/b"));  // one level only
  EXPECT_TRUE(deleteFile(dir / "f"));
  EXPECT_FALSE(deleteFile(dir / "f"));
}

TEST(FileSystem, CopyNeverOverwrites) {
  TempDir dir;
  writeBytes(dir / "src", std::string(200000, 'a'));
  writeBytes(dir / "existing", "keep");
  EXPECT_TRUE(copyFileNoOverwrite(dir / "src", dir / "copy"));
  EXPECT_EQ(readBytes(dir / "copy"), std::string(200000, 'a'));
  EXPECT_FALSE(copyFileNoOverwrite(dir / "src", dir / "existing"));
  EXPECT_EQ(readBytes(dir / "existing"), "keep");
  EXPECT_FALSE(copyFileNoOverwrite(dir / "missing", dir / "other"));
  EXPECT_FALSE(fileExists(dir / "other"));
}
