// A staged executable replaces the service executable once the process has
// ended, after every kind of run.
#include <gtest/gtest.h>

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
  // (A unit file cannot name an executable under quotes: the install run
  // uses a plainer folder.)
  const Run runs[] = {{"Serviço d'Água \"novo\" $HOME", {}}, {"Serviço com espaço", {"/install", "/silent"}}};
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

TEST(StagedExecutable, NothingHappensWithoutOne) {
  ServiceFolder folder;
  folder.run();
  for (const auto& m : folder.logMessages()) EXPECT_EQ(m.find("nova versão"), std::string::npos) << m;
  EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
}

}  // namespace
