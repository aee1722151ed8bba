// Runs of the service that end by themselves: the start-up banner and a
// start that fails.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "e2e/DemoDatabase.h"
#include "e2e/RunningService.h"
#include "e2e/ServiceFolder.h"
#include "platform/Windows1252.h"
#include "platform/ShellQuote.h"
#include "support/NotifySocket.h"

using namespace e2e;

namespace {

const std::string kDashes = "TS\t------------------------------------------------------------ \r\n";
// Newest first: the banner as it stands above the older content.
const std::string kBanner = kDashes + "TS\tSERVI\xC7O DE AUTENTICA\xC7\xC3O DO KORVATO\r\n" + kDashes + "\r\n\r\n\r\n\r\n";
const std::string kDatabaseMessage =
    "Não é possível iniciar o serviço. Existe algum erro com a conexão com o banco de dados.";
const std::string kConfigMessage =
    "Não é possível iniciar o serviço. Existe algum erro com o arquivo de configurações.";

size_t indexOf(const std::vector<std::string>& messages, const std::string& text) {
  for (size_t i = 0; i < messages.size(); ++i)
    if (messages[i] == text) return i;
  return messages.size();
}

// Without config.xml the service does not start: below the database message
// (the newest line; the database start may add lines of its own above the
// XML line) the log holds, byte for byte, the start handler's lines, the
// banner and the older content.
TEST(ServiceStart, ConfigurationMissing) {
  ServiceFolder folder("Serviço de Laboratório");
  const std::string old = "01/02/2020 10:11:12\tlinha antiga\r\n";
  folder.writeFile("Logs/zurivezazoro.txt", old);

  auto r = folder.run();
  EXPECT_NE(r.exitCode, 0);

  auto messages = folder.logMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), kDatabaseMessage);
  std::string log = maskTimestamps(folder.logBytes());
  std::string startLines = "TS\tCarregando configura\xE7\xF5" "es XML\tOK\r\n"
                           "TS\tN\xE3o existe arquivo de configura\xE7\xE3o \"" +
                           platform::utf8ToAnsi(folder.path("config.xml")) + "\"!\r\n"
                           "TS\t[CARREGAR CONFIGURA\xC7\xD5" "ES]\r\n"
                           "\r\n";
  EXPECT_TRUE(log.ends_with(startLines + kBanner + "TS\tlinha antiga\r\n")) << log;
  EXPECT_EQ(indexOf(messages, "Finalizando!"), messages.size());
}

TEST(ServiceStart, DatabaseUnreachable) {
  ServiceFolder folder;
  folder.writeConfig("", folder.path("nao-existe.fdb"));
  auto r = folder.run();
  EXPECT_NE(r.exitCode, 0);
  auto messages = folder.logMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), kDatabaseMessage);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[1].rfind("TMyDB.isOK() -> Erro: ", 0), 0u) << messages[1];
  EXPECT_EQ(indexOf(messages, "Carregando configurações no DB\tOK"), messages.size());
  EXPECT_LT(indexOf(messages, "Carregando configurações XML\tOK"), messages.size());
}

// A reachable database without the settings table: the start fails on
// reading it, with the server's message after the database start's prefix.
TEST(ServiceStart, SettingsTableMissing) {
  ServiceFolder folder;
  ASSERT_TRUE(provideStartableConfiguration(folder));
  ASSERT_EQ(testing_support::runShell("echo 'drop table cbd_configuracoesBD; commit;' | timeout 60 isql-fb -q " +
                                      platform::shellQuote(folder.path("demo.fdb"))),
            0);
  auto r = folder.run();
  EXPECT_NE(r.exitCode, 0);
  auto messages = folder.logMessages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], kDatabaseMessage);
  EXPECT_EQ(indexOf(messages, "Carregando configurações no DB\tOK"), messages.size());
  EXPECT_TRUE(std::any_of(messages.begin() + 1, messages.end(),
                          [](const std::string& m) { return m.starts_with("TGlobal.startDB() -> Erro: "); }));
  // The server's message spans several lines; its table name is among them.
  EXPECT_NE(folder.logBytes().find("CBD_CONFIGURACOESBD"), std::string::npos);
}

TEST(ServiceStart, ConfigurationNotWellFormed) {
  ServiceFolder folder;
  folder.writeFile("config.xml", "<Configuracoes><BancoLocal Servidor=\"x\"></Configuracoes>");
  auto r = folder.run();
  EXPECT_NE(r.exitCode, 0);
  auto messages = folder.logMessages();
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[0], kConfigMessage);
  EXPECT_EQ(messages[1].rfind("TGlobal.loadConfigXML() -> Erro: ", 0), 0u) << messages[1];
  EXPECT_EQ(messages[2], "[CARREGAR CONFIGURAÇÕES]");
}

// Without the Logs folder nothing can be logged: the errors that escape the
// creation and start handlers go to syslog and stderr under the service name.
TEST(ServiceStart, LogFolderMissingIsReportedToTheSystem) {
  ServiceFolder folder("Korvato", false);
  auto r = folder.run();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("KorvatoZurivezazoro: Error: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("KorvatoZurivezazoro: Service failed on start: "), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path("temp")));
}

TEST(ServiceStart, SecondLogIsDeletedAtEveryStart) {
  const std::vector<std::vector<std::string>> runs = {{}, {"/install", "/silent"}, {"/uninstall", "/silent"}};
  ServiceFolder folder;
  for (const auto& args : runs) {
    SCOPED_TRACE(args.empty() ? "service run" : args[0]);
    folder.writeFile("Logs/Zurivezazoro2.txt", "x");
    folder.run(args);
    EXPECT_FALSE(std::filesystem::exists(folder.path("Logs/Zurivezazoro2.txt")));
  }
}

// A setting of the environment that cannot be taken stops only what uses it
// (the HTTP requests): the service starts and runs.
TEST(Start, AnUnusableEnvironmentValueDoesNotStopTheService) {
  RunningService service;
  ASSERT_TRUE(service.startRunning({{"ZURIVEZAZORO_HTTP_TIMEOUT", "abc"}})) << service.folder.err();
  service.process->signal(SIGTERM);
  EXPECT_EQ(service.process->waitExit(kTimeout), 0);
}

// systemd's status line follows the start, and a start that fails leaves
// there why: the refusal and the error line behind it.
TEST(Start, TheStatusLineSaysWhatTheServiceDoesAndWhyItDidNotStart) {
  struct Case {
    std::string name;
    std::function<void(const ServiceFolder&)> prepare;
    std::vector<std::string> statuses;  // in order
  } cases[] = {
      {"database unreachable",
       [](const ServiceFolder& f) { f.writeConfig("", f.path("nao-existe.fdb")); },
       {"STATUS=Starting: reading ", "STATUS=Starting: connecting to the database and loading its settings",
        "STATUS=Not started: " + kDatabaseMessage + " TMyDB.isOK() -> Erro: "}},
      {"configuration not well formed",
       [](const ServiceFolder& f) { f.writeFile("config.xml", "<Configuracoes><BancoLocal></Configuracoes>"); },
       {"STATUS=Starting: reading ", "STATUS=Not started: " + kConfigMessage + " TGlobal.loadConfigXML() -> Erro: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceFolder folder;
    c.prepare(folder);
    testing_support::NotifySocket notify;
    auto process = folder.start({}, {{"NOTIFY_SOCKET", notify.path()}});
    for (const std::string& status : c.statuses)
      EXPECT_TRUE(notify.waitForLineStartingWith(status, kTimeout)) << status;
    EXPECT_EQ(process->waitExit(kTimeout), 1);
    for (const std::string& m : notify.messages()) EXPECT_EQ(m.find("READY=1"), std::string::npos) << m;
  }
}

}  // namespace
