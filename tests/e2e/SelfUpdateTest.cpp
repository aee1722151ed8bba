// A staged executable replaces the service executable once the process has
// ended, after a run of the service; an install or uninstall run leaves it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "e2e/ServiceFolder.h"

using namespace e2e;

namespace {

const std::string kNewVersion = "#!/bin/sh\necho nova versão\n";

// The built program with bytes after its image: a new executable that runs.
std::string newBuild(const ServiceFolder& folder, const std::string& mark) {
  return testing_support::readBytes(folder.exe()) + mark;
}

TEST(StagedExecutable, ReplacesTheExecutableAfterTheRun) {
  for (const std::string folderName : {"Serviço d'Água \"novo\" $HOME", "Serviço com espaço"}) {
    SCOPED_TRACE(folderName);
    ServiceFolder folder(folderName);
    const std::string before = testing_support::readBytes(folder.exe());
    const std::string staged = newBuild(folder, "nova versão");
    folder.writeFile("zurivezazoro.new", staged);
    ::chmod(folder.path("zurivezazoro.new").c_str(), 0700);
    folder.writeFile("updateAut.sh", "echo an older script\n");

    folder.run();
    auto messages = folder.logMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Serviço atualizado!");
    EXPECT_EQ(messages[1], "Existe uma nova versão do serviço");

    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return !std::filesystem::exists(folder.path("zurivezazoro.new")) &&
                     !std::filesystem::exists(folder.path("updateAut.sh")); },
        kTimeout));
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == staged) << "the executable was not replaced";
    EXPECT_TRUE(testing_support::readBytes(folder.exe() + ".old") == before) << "the previous one is kept";
    EXPECT_EQ(std::filesystem::status(folder.exe()).permissions(), std::filesystem::perms(0755));
    auto replaced = folder.run({"--version"});
    EXPECT_EQ(replaced.exitCode, 0);
    EXPECT_TRUE(replaced.out.starts_with("zurivezazoro ")) << replaced.out;
  }
}

// The service's own update checks the staged file as the stop step does:
// one that does not run here is set aside, the executable stays.
TEST(StagedExecutable, OneThatDoesNotRunIsSetAside) {
  ServiceFolder folder;
  const std::string before = testing_support::readBytes(folder.exe());
  folder.writeFile("zurivezazoro.new", kNewVersion);
  folder.run();
  const std::string staged = folder.path("zurivezazoro.new");
  EXPECT_EQ(folder.logMessages().front(), "Nova versão do serviço recusada: \"" + staged +
                                              "\" não é um executável ELF (ou está incompleto); guardada como \"" +
                                              staged + ".rejected\"");
  EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
  EXPECT_TRUE(testing_support::readBytes(staged + ".rejected") == kNewVersion);
  EXPECT_TRUE(testing_support::readBytes(folder.exe()) == before);
}

// Killed at any moment of the stop step, the executable's name holds either
// the old or the new executable, whole; so does the name of the previous one.
// The kills are spread over the step's own duration, measured first, so that
// some land before the move and some after it.
TEST(StagedExecutable, KilledStopStepLeavesAWholeExecutable) {
  ServiceFolder folder;
  const std::string first = testing_support::readBytes(folder.exe());
  std::string previous = first, older = first;
  auto stage = [&](const std::string& bytes) {
    folder.writeFile("zurivezazoro.new", bytes);
    ::chmod(folder.path("zurivezazoro.new").c_str(), 0755);
  };
  stage(first + "measured");
  auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(folder.run({"--apply-update"}).exitCode, 0);
  const auto stepTime = std::chrono::steady_clock::now() - began;
  older = first;
  previous = first + "measured";
  ASSERT_TRUE(testing_support::readBytes(folder.exe()) == previous);

  constexpr int kRounds = 40;
  int moved = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string staged = first + "round " + std::to_string(round);
    stage(staged);
    auto step = folder.start({"--apply-update"});
    std::this_thread::sleep_for(stepTime * round * 5 / (4 * kRounds));
    step->signal(SIGKILL);
    step->waitExit(kTimeout);
    const std::string now = testing_support::readBytes(folder.exe());
    ASSERT_TRUE(now == previous || now == staged) << "the executable is neither the old nor the new one";
    if (std::filesystem::exists(folder.exe() + ".old")) {
      const std::string kept = testing_support::readBytes(folder.exe() + ".old");
      EXPECT_TRUE(kept == previous || kept == older) << "the previous executable is not whole";
    }
    if (now == staged) {
      older = previous;
      previous = staged;
      ++moved;
    }
    std::filesystem::remove(folder.path("zurivezazoro.new"));
    std::filesystem::remove(folder.path("zurivezazoro.new.rejected"));
  }
  // Both sides of the move were hit.
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved, kRounds);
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

// A move the update cannot make is said in its log line, with the name it
// could not give and why; the executable stays whole and where it was. Each
// case stands a non-empty folder at the name the move needs.
TEST(StagedExecutable, MovesThatFailSayWhichNameAndWhy) {
  namespace fs = std::filesystem;
  struct Case {
    std::string name;
    std::vector<std::string> args;  // the step, or the service's own run
    bool runs;                      // the staged file runs here (else it is refused)
    std::string blocked;            // the name a folder stands at
    std::function<std::vector<std::string>(const ServiceFolder&)> lines;  // the log's newest lines
  };
  const std::string isDirectory = std::strerror(EISDIR);
  auto refusedLine = [&](const ServiceFolder& f) {
    const std::string staged = f.path("zurivezazoro.new");
    return std::vector<std::string>{"Nova versão do serviço recusada: \"" + staged +
                                    "\" não é um executável ELF (ou está incompleto); não pôde ser posta de lado: " +
                                    isDirectory};
  };
  const Case cases[] = {
      {"refused file, its rejected name taken (stop step)", {"--apply-update"}, false, "zurivezazoro.new.rejected",
       refusedLine},
      {"refused file, its rejected name taken (service's own update)", {}, false, "zurivezazoro.new.rejected",
       refusedLine},
      {"accepted file, the previous executable's name taken", {"--apply-update"}, true, "zurivezazoro.old",
       [&](const ServiceFolder& f) {
         return std::vector<std::string>{"Serviço atualizado!",
                                         "Erro ao tentar atualizar a versão do serviço! Erro: " + f.exe() +
                                             ".old: " + isDirectory,
                                         "Existe uma nova versão do serviço"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceFolder folder;
    const std::string before = testing_support::readBytes(folder.exe());
    const std::string staged = c.runs ? newBuild(folder, "nova versão") : kNewVersion;
    folder.writeFile("zurivezazoro.new", staged);
    ::chmod(folder.path("zurivezazoro.new").c_str(), 0755);
    fs::create_directory(folder.path(c.blocked));
    folder.writeFile(c.blocked + "/x", "");

    RunResult r = folder.run(c.args);
    if (!c.args.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    const auto expected = c.lines(folder);
    auto messages = folder.logMessages();
    ASSERT_GE(messages.size(), expected.size());
    messages.resize(expected.size());
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == before) << "the executable was changed";
    EXPECT_TRUE(testing_support::readBytes(folder.path("zurivezazoro.new")) == staged) << "the staged file stays";
    EXPECT_FALSE(fs::exists(folder.exe() + ".pending"));
    EXPECT_FALSE(fs::exists(folder.path("updateAut.sh")));
  }
}

// The previous executable cannot be put back after a failed first start:
// the line names the name the failed one could not get, and why.
TEST(StagedExecutable, RollBackThatCannotMoveSaysWhy) {
  ServiceFolder folder;
  const std::string good = testing_support::readBytes(folder.exe());
  folder.writeFile("zurivezazoro.new", newBuild(folder, "falha no início"));
  ::chmod(folder.path("zurivezazoro.new").c_str(), 0755);
  ASSERT_EQ(folder.run({"--apply-update"}, {{"SERVICE_RESULT", "success"}}).exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(folder.exe() + ".pending"));
  const std::string rejected = folder.path("zurivezazoro.new.rejected");
  std::filesystem::create_directory(rejected);
  folder.writeFile("zurivezazoro.new.rejected/x", "");

  RunResult r = folder.run({"--apply-update"}, {{"SERVICE_RESULT", "exit-code"}, {"EXIT_STATUS", "1"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(folder.logMessages().front(),
            "Erro ao restaurar a versão anterior do serviço! Erro: " + rejected + ": " + std::strerror(EISDIR));
  EXPECT_TRUE(testing_support::readBytes(folder.exe() + ".old") == good) << "the previous one is still kept";
}

TEST(StagedExecutable, NothingHappensWithoutOne) {
  ServiceFolder folder;
  folder.run();
  for (const auto& m : folder.logMessages()) EXPECT_EQ(m.find("nova versão"), std::string::npos) << m;
  EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
}

}  // namespace
