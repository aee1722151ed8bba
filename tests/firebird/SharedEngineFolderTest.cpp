// The shared engine folder beside the program: made from the installed
// client's folder, its modules copied again whenever their bytes differ, and
// never used through a link or from another kind of file at its name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/firebird/SharedEmbeddedEngine.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

class SharedEngineFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(installed / "intl");
    writeBytes(installed / "intl/libfbintl.so", "the installed module");
    writeBytes(installed / "firebird.msg", "messages");
  }
  testing_support::TempDir installed;
  testing_support::TempDir place;
};

// A module of the same size and time as the installed one but other bytes
// (put there by hand, or left by an older package) is copied over.
TEST_F(SharedEngineFolder, RefreshesModulesByTheirBytes) {
  const std::string folder = place / "firebird/";
  platform::firebird::prepareSharedEngineFolder(folder, std::nullopt, installed.path());
  EXPECT_EQ(readBytes(folder + "intl/libfbintl.so"), "the installed module");
  EXPECT_TRUE(fs::is_symlink(folder + "firebird.msg"));
  EXPECT_TRUE(fs::is_directory(folder + "lock"));

  writeBytes(folder + "intl/libfbintl.so", "a planted module!!!!");  // same size
  fs::last_write_time(folder + "intl/libfbintl.so", fs::last_write_time(installed / "intl/libfbintl.so"));
  platform::firebird::prepareSharedEngineFolder(folder, std::nullopt, installed.path());
  EXPECT_EQ(readBytes(folder + "intl/libfbintl.so"), "the installed module");
}

TEST_F(SharedEngineFolder, LockFolderGoesToTheAccountGiven) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  const std::string folder = place / "firebird/";
  platform::firebird::prepareSharedEngineFolder(folder, platform::firebird::LockFolderOwner{65534, 65534}, installed.path());
  struct stat st{};
  ASSERT_EQ(::stat((folder + "lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0770u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// Whatever else stands at the folder's name is named in the refusal and left
// as it is; so is a link at its lock folder.
TEST_F(SharedEngineFolder, RefusesWhatIsNotAFolderOfItsOwn) {
  // The check comes only where the environment names no folder of its own.
  struct Unset {
    std::string saved = std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : "";
    Unset() { ::unsetenv("FIREBIRD"); }
    ~Unset() { if (!saved.empty()) ::setenv("FIREBIRD", saved.c_str(), 1); }
  } unsetFirebird;
  testing_support::TempDir elsewhere;
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;
    std::string says;
  };
  const Case cases[] = {
      {"link to a folder", [&](const std::string& at) { fs::create_symlink(elsewhere.path(), at); },
       "is a symbolic link (to " + elsewhere.path() + ")"},
      {"file", [](const std::string& at) { writeBytes(at, ""); }, "is a file"},
      {"named pipe", [](const std::string& at) { ::mkfifo(at.c_str(), 0600); }, "is a named pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir base;
    c.make(base / "firebird");
    for (bool prepare : {true, false}) {
      try {
        if (prepare) platform::firebird::prepareSharedEngineFolder(base / "firebird/", std::nullopt, installed.path());
        else platform::firebird::useSharedEmbeddedEngine(base / "firebird/", false, installed.path());
        ADD_FAILURE() << "not refused";
      } catch (const platform::firebird::EngineFolderError& e) {
        EXPECT_NE(std::string(e.what()).find(base / "firebird " + c.says), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(testing_support::entriesIn(elsewhere.path()), 0u) << "nothing made through the link";
  }
  testing_support::TempDir base;
  fs::create_directory(base / "firebird");
  fs::create_symlink(elsewhere.path(), base / "firebird/lock");
  EXPECT_THROW(platform::firebird::prepareSharedEngineFolder(base / "firebird/", std::nullopt, installed.path()), platform::firebird::EngineFolderError);
  EXPECT_THROW(platform::firebird::useSharedEmbeddedEngine(base / "firebird/", false, installed.path()), platform::firebird::EngineFolderError);
}

}  // namespace
