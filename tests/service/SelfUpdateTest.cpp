#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/FileSystem.h"
#include "service/SelfUpdate.h"
#include "service/UGlobal.h"
#include "support/ChildProcess.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

constexpr auto kTimeout = 30s;

// A folder whose name needs every kind of care in a shell script.
class UpdateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir / "Laboratório d'Água $HOME \"x\" `y`/";
    std::filesystem::create_directories(folder);
    exe = folder + "zurivezazoro";
    staged = stagedPathLinux(exe);
    writeBytes(exe, "old version");
    ::chmod(exe.c_str(), 0750);
    writeBytes(staged, "new version");
    ::chmod(staged.c_str(), 0600);
  }
  void runScriptAgainstAnEndingProcess(bool reapFirst);
  std::string scriptPath() const { return folder + "updateAut.sh"; }
  bool updated() const { return !platform::fileExists(staged) && !platform::fileExists(scriptPath()); }
  void expectReplaced() const {
    EXPECT_EQ(readBytes(exe), "new version");
    struct stat st{};
    ASSERT_EQ(::stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_FALSE(platform::fileExists(staged));
    EXPECT_FALSE(platform::fileExists(scriptPath()));
  }

  testing_support::TempDir dir;
  std::string folder, exe, staged;
};

// The script waits for as long as the process lives; once the process has
// ended (reaped, or still a zombie) it moves the staged file and goes.
void UpdateFolder::runScriptAgainstAnEndingProcess(bool reapFirst) {
  ChildProcess service({"/bin/sleep", "300"}, {});
  auto script = linuxUpdateScript(exe, staged, service.pid(), 0750);
  EXPECT_EQ(script.path, scriptPath());
  writeBytes(script.path, script.text);
  ChildProcess sh({"/bin/sh", script.path}, {});
  EXPECT_EQ(readBytes(exe), "old version");  // the process still lives

  service.signal(SIGKILL);
  if (reapFirst) {
    ASSERT_TRUE(service.waitExit(kTimeout));
  }
  EXPECT_EQ(sh.waitExit(kTimeout), 0);
  expectReplaced();
}

TEST_F(UpdateFolder, ScriptReplacesTheExecutableOnceTheProcessIsGone) { runScriptAgainstAnEndingProcess(true); }
TEST_F(UpdateFolder, ScriptTakesAZombieForEnded) { runScriptAgainstAnEndingProcess(false); }

TEST_F(UpdateFolder, ScriptGivesUpAfterItsLimitAndKeepsTheStagedFile) {
  ChildProcess service({"/bin/sleep", "300"}, {});
  auto script = linuxUpdateScript(exe, staged, service.pid(), 0750, 2);
  writeBytes(script.path, script.text);
  ChildProcess sh({"/bin/sh", script.path}, {});
  EXPECT_EQ(sh.waitExit(kTimeout), 1);
  EXPECT_EQ(readBytes(exe), "old version");
  EXPECT_EQ(readBytes(staged), "new version");
  EXPECT_FALSE(platform::fileExists(scriptPath()));
}

// A staged name that is no regular file by the time the script moves it is
// left as it is: the executable stays, and neither a link nor its target
// is touched (no mode change through the link, no executable that is a link).
TEST_F(UpdateFolder, ScriptLeavesALinkOrFolderInPlace) {
  const std::string elsewhere = dir / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  const std::string target = elsewhere + "/zurivezazoro";
  writeBytes(target, "another program");
  ::chmod(target.c_str(), 0600);
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"link to a file", [&] { std::filesystem::create_symlink(target, staged); }},
      {"link to a folder", [&] { std::filesystem::create_directory_symlink(elsewhere, staged); }},
      {"folder", [&] { std::filesystem::create_directory(staged); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(staged);
    c.make();
    auto kind = std::filesystem::symlink_status(staged).type();
    pid_t ended = 0;
    {
      ChildProcess gone({"/bin/true"}, {});
      ended = gone.pid();
      ASSERT_TRUE(gone.waitExit(kTimeout));
    }
    auto script = linuxUpdateScript(exe, staged, ended, 0750);
    writeBytes(script.path, script.text);
    ChildProcess sh({"/bin/sh", script.path}, {});
    EXPECT_EQ(sh.waitExit(kTimeout), 1);

    EXPECT_EQ(std::filesystem::symlink_status(exe).type(), std::filesystem::file_type::regular);
    EXPECT_EQ(readBytes(exe), "old version");
    EXPECT_EQ(std::filesystem::symlink_status(staged).type(), kind);
    struct stat st{};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readBytes(target), "another program");
    EXPECT_FALSE(std::filesystem::exists(scriptPath()));
  }
}

// updateService in a process that ends right after it: the detached script
// (replacing an older one of its name) does the rest.
TEST_F(UpdateFolder, UpdateServiceStartsTheScriptDetached) {
  writeBytes(scriptPath(), "echo an older script\n");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    updateService(exe, staged);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(testing_support::waitUntil([&] { return updated(); }, kTimeout));
  expectReplaced();
}

using UpdateService = ContextTest;

TEST_F(UpdateService, ScriptNotWrittenGoesToTheServiceLog) {
  updateService("/nonexistent folder/zurivezazoro", "/nonexistent folder/zurivezazoro.new");
  EXPECT_EQ(messages(), std::vector<std::string>{"Erro ao tentar atualizar a versão do serviço! Erro: "
                                                 "/nonexistent folder/updateAut.sh: No such file or directory"});
}

}  // namespace
