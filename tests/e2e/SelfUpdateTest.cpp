// A staged executable replaces the service executable once the process has
// ended, after a run of the service; an install or uninstall run leaves it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e/ServiceFolder.h"

using namespace e2e;

namespace {

const std::string kNewVersion = "#!/bin/sh\necho nova versão\n";

TEST(StagedExecutable, ReplacesTheExecutableAfterTheRun) {
  struct Run {
    std::string folderName;
    std::vector<std::string> args;
  };
  const Run runs[] = {{"Serviço d'Água \"novo\" $HOME", {}}, {"Serviço com espaço", {}}};
  for (const auto& [folderName, args] : runs) {
    SCOPED_TRACE(folderName);
    ServiceFolder folder(folderName);
    folder.writeFile("zurivezazoro.new", kNewVersion);
    folder.writeFile("updateAut.sh", "echo an older script\n");

    folder.run(args);
    auto messages = folder.logMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Serviço atualizado!");
    EXPECT_EQ(messages[1], "Existe uma nova versão do serviço");

    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return !std::filesystem::exists(folder.path("zurivezazoro.new")) &&
                     !std::filesystem::exists(folder.path("updateAut.sh")); },
        kTimeout));
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == kNewVersion) << "the executable was not replaced";
    auto replaced = folder.run({"--any"});
    EXPECT_EQ(replaced.exitCode, 0);
    EXPECT_EQ(replaced.out, "nova versão\n");
  }
}

// A link or a folder at the staged name is no new version: the run leaves
// it, the link's target and the executable as they are, and says so.
TEST(StagedExecutable, LinkOrFolderIsLeftInPlace) {
  const std::string kinds[] = {"link", "folder"};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind);
    ServiceFolder folder;
    const std::string staged = folder.path("zurivezazoro.new");
    std::filesystem::create_directory(folder.path("outro"));
    folder.writeFile("outro/zurivezazoro", kNewVersion);
    ::chmod(folder.path("outro/zurivezazoro").c_str(), 0600);
    if (kind == "link")
      std::filesystem::create_symlink(folder.path("outro/zurivezazoro"), staged);
    else
      std::filesystem::create_directory(staged);
    const std::string exeBefore = testing_support::readBytes(folder.exe());

    folder.run();
    auto messages = folder.logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Nova versão do serviço ignorada: \"" + staged + "\" não é um arquivo comum");
    for (const auto& m : messages) EXPECT_EQ(m.find("Existe uma nova versão"), std::string::npos) << m;

    EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
    EXPECT_EQ(std::filesystem::symlink_status(staged).type(),
              kind == "link" ? std::filesystem::file_type::symlink : std::filesystem::file_type::directory);
    EXPECT_EQ(std::filesystem::symlink_status(folder.exe()).type(), std::filesystem::file_type::regular);
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == exeBefore) << "the executable was changed";
    EXPECT_EQ(std::filesystem::status(folder.path("outro/zurivezazoro")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

// Install and uninstall runs (root's, in an installation) never apply a
// staged file: no script is written, the file stays.
TEST(StagedExecutable, InstallAndUninstallLeaveIt) {
  ServiceFolder folder("Serviço com espaço");
  folder.writeFile("zurivezazoro.new", kNewVersion);
  const std::string exeBefore = testing_support::readBytes(folder.exe());
  for (const char* run : {"/install", "/uninstall"}) {
    SCOPED_TRACE(run);
    EXPECT_EQ(folder.run({run, "/silent"}).exitCode, 0);
    for (const auto& m : folder.logMessages()) EXPECT_EQ(m.find("nova versão"), std::string::npos) << m;
    EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
    EXPECT_TRUE(testing_support::readBytes(folder.path("zurivezazoro.new")) == kNewVersion);
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == exeBefore);
  }
}

TEST(StagedExecutable, NothingHappensWithoutOne) {
  ServiceFolder folder;
  folder.run();
  for (const auto& m : folder.logMessages()) EXPECT_EQ(m.find("nova versão"), std::string::npos) << m;
  EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
}

}  // namespace
