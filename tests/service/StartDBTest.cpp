/*
 * Runs TGlobal::startDB against a real test database after config.xml has been written and loaded,
 * checking the result, whether `db` and `configDB` got set, and the log lines of each path. The
 * fixture opens a pt_BR locale scope that a test can switch.
 */
#include <gtest/gtest.h>

#include "service/UGlobal.h"
#include "support/ContextFixture.h"
#include "support/FirebirdTestDb.h"
#include "support/LocaleScope.h"

using testing_support::FirebirdTestDb;
using testing_support::writeBytes;

namespace {

// The SQL that creates the settings table startDB loads; without it the start fails.
const std::string kCreateTable = testing_support::kSettingsTableSql;

// The database start of the service: config.xml read, the connection made
// and asked, the settings table loaded.
class StartDBTest : public ContextTest {
 protected:
  // An empty Servidor, as every test here passes, selects an embedded attach to the file path in
  // Banco; the password is left empty.
  void configure(const std::string& servidor, const std::string& banco) {
    writeBytes(dir / "config.xml", "<Configuracoes><BancoLocal Servidor=\"" + servidor + "\" Banco=\"" + banco +
                                       "\" Usuario=\"SYSDBA\" Senha=\"\"/></Configuracoes>");
    ASSERT_TRUE(global->loadConfigXML());
  }
  // pt_BR is the locale under which startDB logs no date-format line.
  testing_support::LocaleScope locale{"pt_BR.UTF-8"};
  FirebirdTestDb fdb;
};

}  // namespace

TEST_F(StartDBTest, StartsOnAnEmbeddedDatabaseAfterTheDateCheck) {
  fdb.exec({kCreateTable});
  // Under en_US the date check logs the short date format as invalid, and the start still goes on
  // to load the settings.
  locale.use("en_US.UTF-8");
  configure("", fdb.path());
  EXPECT_TRUE(global->startDB());
  EXPECT_TRUE(global->db);
  EXPECT_TRUE(global->configDB);
  std::vector<std::string> expected = {"Carregando configurações XML\tOK", "DateFormat inválido: MM/dd/yyyy",
                                       "Carregando configurações no DB\tOK"};
  EXPECT_EQ(messages(), expected);
}

// The connection stays open while startDB answers false, and the server's error names the missing
// table in upper case.
TEST_F(StartDBTest, FailuresAnswerFalseWithTheirLines) {
  // Table missing: the server's message after the startDB prefix.
  configure("", fdb.path());
  EXPECT_FALSE(global->startDB());
  ASSERT_FALSE(messages().empty());
  std::string last = messages().back();
  EXPECT_EQ(last.rfind("TGlobal.startDB() -> Erro: ", 0), 0u) << last;
  EXPECT_NE(last.find("CBD_CONFIGURACOESBD"), std::string::npos) << last;
  EXPECT_TRUE(global->db);
}

// The connection object is created but fails its check, so the settings are never loaded and the
// last line carries the connection check's prefix.
TEST_F(StartDBTest, UnreachableDatabaseLeavesTheConnectionWithoutSettings) {
  configure("", dir / "missing.fdb");
  EXPECT_FALSE(global->startDB());
  EXPECT_TRUE(global->db);
  EXPECT_FALSE(global->configDB);
  std::string last = messages().back();
  EXPECT_EQ(last.rfind("TMyDB.isOK() -> Erro: ", 0), 0u) << last;
}

// Loading succeeds without config.xml, but with no connection data startDB creates no connection
// at all.
TEST_F(StartDBTest, WithoutConnectionDataTheStartFails) {
  ASSERT_TRUE(global->loadConfigXML());  // no config.xml
  EXPECT_FALSE(global->startDB());
  EXPECT_FALSE(global->db);
  EXPECT_EQ(messages().back().rfind("TGlobal.startDB() -> Erro: ", 0), 0u) << messages().back();
}

