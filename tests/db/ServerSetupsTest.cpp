// The connection against private Firebird servers set up as laboratories
// set up theirs (scripts/firebird-server.sh start default|legacy|hardened):
// Firebird's defaults (Srp, wire encryption when the client agrees), a
// legacy-only server without wire encryption and a Srp256-only server that
// requires it. The test processes' own firebird.conf (FIREBIRD, made by
// tests/CMakeLists.txt) is hardened as an administrator may harden a
// machine's: WireCrypt = Required, AuthClient = Srp256, Srp. Skipped when
// the test script started no servers.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "DbTestSupport.h"
#include "db/UMyDB.h"
#include "support/FirebirdTestDb.h"

namespace {

// The newest entry of a service log (entries stand newest first): its
// message, continuation lines included, joined by CR LF.
std::string newestEntry(const std::string& log) {
  static const std::regex stamped(R"(\r\n\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\t)");
  size_t tab = log.find('\t');
  if (tab == std::string::npos) return "";
  std::smatch next;
  std::string rest = log.substr(tab + 1);
  if (std::regex_search(rest, next, stamped)) return rest.substr(0, next.position(0));
  return rest.ends_with("\r\n") ? rest.substr(0, rest.size() - 2) : rest;
}

using testing_support::FirebirdServer;
using testing_support::FirebirdTestDb;
using testing_support::ServiceContext;

class ServerSetups : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* profile : {"", "LEGACY", "HARDENED"}) {
      FirebirdServer server = testing_support::firebirdServer(profile);
      if (!server.started())
        GTEST_SKIP() << "No test server " << (*profile ? profile : "(default)")
                     << ": start it with scripts/firebird-server.sh start";
    }
    db.exec({"create table cbd_configuracoesBD (cbd_dsc varchar(100), cbd_vlr varchar(255), "
             "cbd_vlr_blb blob sub_type text)"});
  }
  std::string through(const FirebirdServer& server) const { return server.address() + ":" + db.path(); }

  ServiceContext context;
  FirebirdTestDb db;
  const FirebirdServer standard = testing_support::firebirdServer("");
  const FirebirdServer legacy = testing_support::firebirdServer("LEGACY");
  const FirebirdServer hardened = testing_support::firebirdServer("HARDENED");
};

TEST_F(ServerSetups, EverySetupIsReachedWithTheDefaultClientSettings) {
  for (const FirebirdServer& server : {standard, legacy, hardened}) {
    SCOPED_TRACE(server.profile);
    TMyDB myDB(through(server), "SYSDBA", server.password, context.basePath());
    ASSERT_TRUE(myDB.isOK()) << context.serviceLog();
    auto writer = myDB.newExecBD();
    writer->tabela = "cbd_configuracoesbd";
    writer->campos.emplace_back("cbd_dsc", platform::firebird::Variant("SERVIDOR_" + server.profile), true, false);
    writer->campos.emplace_back("cbd_vlr", platform::firebird::Variant("ok"), false, false);
    ASSERT_TRUE(writer->salvar(true)) << writer->erro;
    auto rows = myDB.SelectSQL("select cbd_vlr from cbd_configuracoesBD where cbd_dsc = 'SERVIDOR_" + server.profile + "'");
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->fieldAsText("cbd_vlr"), "ok");
  }
}

// Without settings of its own a connection takes the client's firebird.conf,
// which here refuses the legacy server: the settings above did the work.
TEST_F(ServerSetups, TheClientsOwnConfigurationWouldRefuseTheLegacyServer) {
  FirebirdTestDb::Connection plain(through(legacy), {"user_name=SYSDBA", "password=" + legacy.password});
  try {
    plain.db.open();
    FAIL() << "the legacy server was reached with the hardened firebird.conf";
  } catch (const platform::firebird::Error& e) {
    EXPECT_TRUE(e.wireCryptMismatch() || e.noCommonLoginMethod()) << e.what();
  }
}

// When the two sides do not agree the operator reads the database's words
// and, on the next line, the setting that decides it here.
TEST_F(ServerSetups, DisagreementsNameTheSettingToChange) {
  struct Case {
    const FirebirdServer& server;
    DatabaseClientSettings client;
    std::string databaseWords;
    std::string ourLine;
  } cases[] = {
      {legacy, {"Srp256, Srp", "Enabled"}, "Error occurred during login",
       "Nenhum método de autenticação em comum com o servidor: inclua o do servidor em ZURIVEZAZORO_DB_AUTH_CLIENT "
       "(agora \"Srp256, Srp\")."},
      {hardened, {"Srp, Legacy_Auth", "Enabled"}, "Error occurred during login",
       "Nenhum método de autenticação em comum com o servidor: inclua o do servidor em ZURIVEZAZORO_DB_AUTH_CLIENT "
       "(agora \"Srp, Legacy_Auth\")."},
      {legacy, {"Srp256, Srp, Legacy_Auth", "Required"},
       "Incompatible wire encryption levels requested on client and server",
       "A criptografia da conexão não combina com a do servidor: ajuste ZURIVEZAZORO_DB_WIRE_CRYPT (agora "
       "\"Required\"; Disabled, Enabled ou Required)."},
      {hardened, {"Srp256, Srp, Legacy_Auth", "Disabled"},
       "Incompatible wire encryption levels requested on client and server",
       "A criptografia da conexão não combina com a do servidor: ajuste ZURIVEZAZORO_DB_WIRE_CRYPT (agora "
       "\"Disabled\"; Disabled, Enabled ou Required)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server.profile + " " + c.client.authClient + " " + c.client.wireCrypt);
    TMyDB myDB(through(c.server), "SYSDBA", c.server.password, context.basePath(), kDefaultDatabaseCharset, c.client);
    EXPECT_FALSE(myDB.isOK());
    std::string entry = newestEntry(context.serviceLog());
    EXPECT_EQ(entry.rfind("TMyDB.isOK() -> Erro: " + c.databaseWords, 0), 0u) << entry;
    EXPECT_TRUE(entry.ends_with("\r\n" + c.ourLine)) << entry;
  }
}

// A wrong password is no disagreement of settings: the database's words alone.
TEST_F(ServerSetups, WrongPasswordGetsNoLineOfOurs) {
  for (const FirebirdServer& server : {legacy, hardened}) {
    SCOPED_TRACE(server.profile);
    // Legacy_Auth compares the first 8 characters only.
    TMyDB myDB(through(server), "SYSDBA", "wrong-" + server.password, context.basePath());
    EXPECT_FALSE(myDB.isOK());
    std::string entry = newestEntry(context.serviceLog());
    EXPECT_EQ(entry.rfind("TMyDB.isOK() -> Erro: Your user name and password are not defined", 0), 0u) << entry;
    EXPECT_EQ(entry.find("ZURIVEZAZORO_"), std::string::npos) << entry;
  }
}

}  // namespace
