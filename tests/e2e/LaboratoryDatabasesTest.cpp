// The built executable on the laboratories' databases as they are: an old
// database of SQL dialect 1, and Firebird servers set up the ways
// laboratories set theirs up (scripts/firebird-server.sh profiles), reached
// while the machine's firebird.conf is hardened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/DemoDatabase.h"
#include "e2e/RunningService.h"
#include "e2e/ServiceFolder.h"
#include "support/FirebirdTestDb.h"

using namespace e2e;

namespace {

using testing_support::FirebirdServer;
using testing_support::FirebirdTestDb;

// Returns true when part occurs anywhere in text; an empty part always matches.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A statement, its exit status and its whole output, as an operator reads it
// in isql with the database's dialect.
TEST(DialectOneDatabase, OperatorCommandsAnswerInTheDatabasesDialect) {
  ServiceFolder folder;
  // The demo database is made in SQL dialect 1.
  ASSERT_TRUE(provideStartableConfiguration(folder, 1));
  const std::string kCommitted = "OK: statement executed and committed.\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--check"}, ""},
      {{"--sql", "create table valores (v numeric(15,2), d date, t varchar(10))"}, kCommitted},
      {{"--sql", "insert into valores values (12.34, '2024-05-06 07:08:09', \"aspas\")"}, kCommitted},
      {{"--sql", "select v, 1/2 as metade, t from valores"}, "V\tMETADE\tT\n12.34\t0.5\taspas\n"},
      {{"--sql", "select extract(hour from d), extract(second from d) from valores"}, "EXTRACT\tEXTRACT_1\n7\t9.0000\n"},
      {{"--set", "NOVO_VALOR", "dialeto 1"}, "OK: NOVO_VALOR saved and read back.\n"},
      {{"--get", "NOVO_VALOR"}, "dialeto 1\n"},
      {{"--get", "NOME_LABORATORIO"}, "Laboratório de Demonstração\n"},
  };
  // These cases show dialect 1 at work. The double-quoted "aspas" is a string. 1/2 gives 0.5, not
  // 0. The date column keeps its time, so extract(hour) gives 7 and extract(second) gives 9.0000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult r = folder.run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // For --check, the output only has to contain OK. For every other command, the whole stdout is
    // compared.
    if (c.args[0] == "--check")
      EXPECT_TRUE(contains(r.out, "OK")) << r.out;
    else
      EXPECT_EQ(r.out, c.out);
  }
}

TEST(DialectOneDatabase, TheServiceStarts) {
  RunningService service;
  ASSERT_TRUE(provideStartableConfiguration(service.folder, 1));
  ASSERT_TRUE(service.start()) << service.folder.err();
  EXPECT_EQ(service.folder.logMessages().front(), kDatabaseOk);
  // Sending SIGTERM must end the service with exit status 0.
  service.process->signal(SIGTERM);
  EXPECT_EQ(service.process->waitExit(kTimeout), 0);
}

// The machine's firebird.conf here is the test processes' own (FIREBIRD),
// hardened: wire encryption required, Srp logins only.
class LaboratoryServers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both server profiles must be running; otherwise the tests are skipped.
    if (!legacy.started() || !hardened.started())
      GTEST_SKIP() << "No legacy or hardened test server: scripts/firebird-server.sh start legacy|hardened";
    // FIREBIRD points at the hardened configuration of the test processes. It is passed on
    // explicitly to every run.
    const char* firebird = std::getenv("FIREBIRD");
    ASSERT_NE(firebird, nullptr);
    machineFirebird = firebird;
    // The settings table has a single setting, SERVIDOR, which --get reads back.
    db.exec({"create table cbd_configuracoesBD (cbd_dsc varchar(100), cbd_vlr varchar(255), "
             "cbd_vlr_blb blob sub_type text)",
             "insert into cbd_configuracoesBD values ('SERVIDOR', 'do laboratório', null)"});
  }
  RunResult run(const FirebirdServer& server, const std::vector<std::string>& args,
                std::map<std::string, std::string> env = {}) const {
    // The config is rewritten on every run with this server's address, so one folder serves both
    // servers.
    folder.writeConfig(server.address(), db.path());
    env["ZURIVEZAZORO_DEFAULT_PASSWORD"] = server.password;
    // env is taken by value, so the caller's map stays unchanged.
    env["FIREBIRD"] = machineFirebird;
    return folder.run(args, env);
  }

  FirebirdServer legacy = testing_support::firebirdServer("LEGACY");
  FirebirdServer hardened = testing_support::firebirdServer("HARDENED");
  std::string machineFirebird;
  FirebirdTestDb db;
  ServiceFolder folder;
};

TEST_F(LaboratoryServers, EverySetUpIsReachedWhateverTheMachinesFirebirdConf) {
  // FIREBIRD is the same for both servers; only the server's profile differs.
  for (const FirebirdServer& server : {legacy, hardened}) {
    SCOPED_TRACE(server.profile);
    RunResult r = run(server, {"--get", "SERVIDOR"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "do laboratório\n");
  }
}

TEST_F(LaboratoryServers, ADisagreementNamesTheSettingToChange) {
  struct Case {
    // This is a reference to the fixture's own server, not a copy of it.
    const FirebirdServer& server;
    std::map<std::string, std::string> env;
    std::string databaseWords, setting;
  } cases[] = {
      {legacy, {{"ZURIVEZAZORO_DB_AUTH_CLIENT", "Srp256, Srp"}}, "Error occurred during login",
       "ZURIVEZAZORO_DB_AUTH_CLIENT (agora \"Srp256, Srp\")"},
      {hardened, {{"ZURIVEZAZORO_DB_WIRE_CRYPT", "disabled"}},
       "Incompatible wire encryption levels requested on client and server",
       "ZURIVEZAZORO_DB_WIRE_CRYPT (agora \"Disabled\""},
  };
  // Each case sets one value the server does not accept: Srp logins on the legacy server, or
  // disabled wire encryption on the hardened one. The run must exit 1, give the engine's words,
  // and name the setting with its current value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    RunResult r = run(c.server, {"--check"}, c.env);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "TMyDB.isOK() -> Erro: " + c.databaseWords)) << r.err;
    EXPECT_TRUE(contains(r.err, c.setting)) << r.err;
  }
  // A value the setting cannot take stops the database start before any attach.
  RunResult bad = run(legacy, {"--check"}, {{"ZURIVEZAZORO_DB_WIRE_CRYPT", "sometimes"}});
  // A value outside the accepted three fails at start-up, with the accepted values listed.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(contains(bad.err, "ZURIVEZAZORO_DB_WIRE_CRYPT must be Disabled, Enabled or Required")) << bad.err;
}

}  // namespace
