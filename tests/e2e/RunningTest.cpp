// The service running on a database, controlled by signals the way systemd
// (or an operator) sends them; its states are read from sd_notify reports.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "e2e/DemoDatabase.h"
#include "e2e/RunningService.h"
#include "e2e/ServiceFolder.h"

using namespace e2e;

namespace {

const std::vector<std::string> kStopLines = {".", "..", "...", "Finalizando!", ""};  // newest first

std::vector<std::string> top(const std::vector<std::string>& messages, size_t n) {
  return {messages.begin(), messages.begin() + static_cast<long>(std::min(n, messages.size()))};
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Running, StartSequenceInTheLog) {
  RunningService service;
  ASSERT_TRUE(service.startRunning()) << service.folder.err();

  auto messages = service.folder.logMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), kDatabaseOk);
  // Below the settings table's own lines, byte for byte: the XML line, the
  // start handler's lines and the banner.
  const std::string dashes = "TS\t------------------------------------------------------------ \r\n";
  std::string expectedEnd = "TS\tCarregando configura\xE7\xF5" "es XML\tOK\r\n"
                            "TS\t[CARREGAR CONFIGURA\xC7\xD5" "ES]\r\n"
                            "\r\n" +
                            dashes + "TS\tSERVI\xC7O DE AUTENTICA\xC7\xC3O DO KORVATO\r\n" + dashes +
                            "\r\n\r\n\r\n\r\n";
  std::string log = maskTimestamps(service.folder.logBytes());
  ASSERT_GE(log.size(), expectedEnd.size());
  EXPECT_EQ(log.substr(log.size() - expectedEnd.size()), expectedEnd) << log;

  service.process->signal(SIGTERM);
  EXPECT_EQ(service.process->waitExit(kTimeout), 0);
}

// The database lies in a folder with accented letters: the service reaches
// it under the locales a laboratory's machine runs with, C included.
TEST(Running, DatabaseInAnAccentedFolderUnderEveryLocale) {
  for (const char* locale : {"C", "C.UTF-8", "pt_BR.UTF-8"}) {
    SCOPED_TRACE(locale);
    RunningService service("Laboratório São João");
    ASSERT_TRUE(service.startRunning({{"LC_ALL", locale}})) << service.folder.err();
    EXPECT_EQ(service.folder.logMessages().front(), kDatabaseOk);
    service.process->signal(SIGTERM);
    EXPECT_EQ(service.process->waitExit(kTimeout), 0);
  }
}

struct Step {
  int signal;
  std::string reply;  // status reported once the signal is handled ("" for the last step)
};

struct Case {
  std::string name;
  std::vector<Step> steps;
  std::vector<std::string> newestLines;
};

TEST(Running, ControlSignals) {
  const std::vector<std::string> stopped = concat(kStopLines, {kDatabaseOk});
  const Case cases[] = {
      {"SIGTERM stops", {{SIGTERM, ""}}, stopped},
      {"SIGINT stops", {{SIGINT, ""}}, stopped},
      {"SIGHUP (terminal gone) stops", {{SIGHUP, ""}}, stopped},
      {"SIGPWR shuts down without the stop lines", {{SIGPWR, ""}}, {kDatabaseOk}},
      {"pause, continue, stop", {{SIGUSR1, "STATUS=Paused"}, {SIGUSR2, "STATUS=Running"}, {SIGTERM, ""}}, stopped},
      {"stop while paused", {{SIGUSR1, "STATUS=Paused"}, {SIGTERM, ""}}, stopped},
      {"shutdown while paused", {{SIGUSR1, "STATUS=Paused"}, {SIGPWR, ""}}, {kDatabaseOk}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningService service;
    ASSERT_TRUE(service.startRunning()) << service.folder.err();
    for (const auto& step : c.steps) {
      service.process->signal(step.signal);
      if (!step.reply.empty()) {
        EXPECT_TRUE(service.notify.waitFor(step.reply, kTimeout)) << step.reply;
      }
    }
    EXPECT_EQ(service.process->waitExit(kTimeout), 0);
    EXPECT_EQ(top(service.folder.logMessages(), c.newestLines.size()), c.newestLines);
  }
}

// Whether the process has SIGTERM blocked, from /proc (false when unknown).
bool blocksSigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

// A stop sent at once after exec, or a few milliseconds later while the
// process sets up, loads its configuration or attaches the database. Once
// the process blocks the signal (seen in /proc just before it is sent) the
// service must stop in order: stop lines on top of its start lines. Before
// that it may only have been ended before it wrote anything.
TEST(Running, StopRightAfterExecEndsInOrderOrBeforeAnyLine) {
  const std::vector<std::string> stopped = concat(kStopLines, {kDatabaseOk});
  for (int delayMs : {0, 0, 0, 1, 3, 10, 30, 100}) {
    SCOPED_TRACE("stop after " + std::to_string(delayMs) + " ms");
    ServiceFolder folder;
    ASSERT_TRUE(provideStartableConfiguration(folder));
    auto process = folder.start();  // returns once the child has exec'd
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    bool blocked = blocksSigterm(process->pid());
    process->signal(SIGTERM);
    auto exit = process->waitExit(kTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running after the stop";
    if (*exit == 128 + SIGTERM && !blocked) {
      EXPECT_EQ(folder.logBytes(), "") << "killed by the signal after it had started";
    } else {
      EXPECT_EQ(*exit, 0) << folder.err();
      EXPECT_EQ(top(folder.logMessages(), stopped.size()), stopped);
    }
  }
}

TEST(Running, StagedExecutableReplacesTheStoppedService) {
  RunningService service;
  ASSERT_TRUE(service.startRunning()) << service.folder.err();
  // The built program with bytes after its image: still a program that runs.
  const std::string newVersion = testing_support::readBytes(service.folder.exe()) + "nova versão";
  service.folder.writeFile("zurivezazoro.new", newVersion);

  service.process->signal(SIGTERM);
  EXPECT_EQ(service.process->waitExit(kTimeout), 0);
  EXPECT_EQ(top(service.folder.logMessages(), 7),
            concat({"Serviço atualizado!", "Existe uma nova versão do serviço"}, kStopLines));
  EXPECT_TRUE(testing_support::waitUntil(
      [&] { return !std::filesystem::exists(service.folder.path("zurivezazoro.new")); }, kTimeout));
  EXPECT_TRUE(testing_support::readBytes(service.folder.exe()) == newVersion) << "the executable was not replaced";
}

// Operator commands beside the running service on its embedded database:
// 4 processes at a time, each running 25 mixed commands one after the other.
TEST(Running, OperatorCommandsWorkBesideTheServiceAndEachOther) {
  RunningService service;
  ASSERT_TRUE(service.startRunning()) << service.folder.err();
  const ServiceFolder& folder = service.folder;

  std::mutex lock;
  std::vector<std::string> failures;
  std::map<std::string, std::string> saved;  // setting -> value
  int inserted = 0;
  auto worker = [&](int w) {
    for (int i = 0; i < 25; ++i) {
      std::string tag = std::to_string(w) + "_" + std::to_string(i);
      std::vector<std::string> args;
      std::string expectedOut;
      switch (i % 4) {
        case 0: args = {"--set", "PARALELO_" + tag, "valor " + tag}; break;
        case 1: args = {"--get", "NOME_LABORATORIO"}, expectedOut = "Laboratório de Demonstração\n"; break;
        case 2:
          args = {"--sql", "insert into cbd_configuracoesBD (cbd_dsc, cbd_vlr) values ('LINHA_" + tag + "', 'x')"};
          break;
        case 3: args = {"--sql", "select cbd_vlr from cbd_configuracoesBD where cbd_dsc = 'URL_RESULTADOS'"};
                expectedOut = "CBD_VLR\nhttp://127.0.0.1:8080/resultados\n"; break;
      }
      RunResult r = folder.run(args);
      std::lock_guard<std::mutex> guard(lock);
      if (r.exitCode != 0 || (!expectedOut.empty() && r.out != expectedOut))
        failures.push_back(args[0] + " " + args[1] + " -> " + std::to_string(r.exitCode) + "\n" + r.out + r.err);
      else if (i % 4 == 0)
        saved[args[1]] = args[2];
      else if (i % 4 == 2)
        ++inserted;
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) workers.emplace_back(worker, w);
  for (auto& t : workers) t.join();
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first:\n" << failures.front();

  for (const auto& [name, value] : saved) EXPECT_EQ(folder.run({"--get", name}).out, value + "\n") << name;
  EXPECT_EQ(saved.size(), 28u);
  EXPECT_EQ(folder.run({"--sql", "select count(*) from cbd_configuracoesBD where cbd_dsc starting with 'LINHA_'"}).out,
            "COUNT\n" + std::to_string(inserted) + "\n");
  EXPECT_EQ(inserted, 24);

  service.process->signal(SIGTERM);
  EXPECT_EQ(service.process->waitExit(kTimeout), 0);
  EXPECT_EQ(top(service.folder.logMessages(), kStopLines.size()), kStopLines);
}

}  // namespace
