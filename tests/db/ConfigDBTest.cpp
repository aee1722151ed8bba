#include <gtest/gtest.h>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "support/ContextFixture.h"
#include "support/FirebirdTestDb.h"
#include "support/LocaleScope.h"

using testing_support::FirebirdTestDb;
using testing_support::writeBytes;

namespace {

const std::string kCreateTable =
    "create table cbd_configuracoesBD (cbd_dsc varchar(100) not null, cbd_vlr varchar(1000), "
    "cbd_vlr_blb blob sub_type text)";

class ConfigDBTest : public ContextTest {
 protected:
  testing_support::LocaleScope locale{"pt_BR.UTF-8"};
  TMyDB& connect() {
    db = std::make_unique<TMyDB>(fdb.connectionString(), "SYSDBA", "", dir.path());
    return *db;
  }
  // Rows of the table as "dsc|vlr|blb" (null as <null>), read over a fresh connection.
  std::vector<std::string> rows() {
    TMyDB reader(fdb.connectionString(), "SYSDBA", "", dir.path());
    auto ds = reader.SelectSQL("select cbd_dsc, cbd_vlr, cbd_vlr_blb from cbd_configuracoesBD order by 1");
    std::vector<std::string> out;
    for (ds->first(); !ds->eof(); ds->next()) {
      std::string row;
      for (int i = 0; i < 3; ++i) row += (i ? "|" : "") + (ds->field(i).isNull() ? "<null>" : ds->fieldAsText(i));
      out.push_back(row);
    }
    return out;
  }
  FirebirdTestDb fdb;
  std::unique_ptr<TMyDB> db;
};

}  // namespace

TEST(DateFormatCheck, AcceptsDayMonthYearInAnyCase) {
  struct Case {
    const char* format;
    const char* warning;
  } cases[] = {{"dd/MM/yyyy", ""},
               {"DD/MM/AAAA", ""},
               {"dd/mm/yyyy", ""},
               {"MM/dd/yyyy", "DateFormat inválido: MM/dd/yyyy"},
               {"dd.MM.yyyy", "DateFormat inválido: dd.MM.yyyy"},
               {"dd/MM/yy", "DateFormat inválido: dd/MM/yy"}};
  for (const auto& c : cases) EXPECT_EQ(dateFormatWarning(c.format), c.warning) << c.format;
}

TEST_F(ConfigDBTest, GetReadsByNameIgnoringCaseWithBlobMarkerAndNulls) {
  fdb.exec({kCreateTable, "insert into cbd_configuracoesBD values ('MiXed', 'plain', '')",
            "insert into cbd_configuracoesBD values ('BLOBBED', 'usar blob', 'texto do blob ção')",
            "insert into cbd_configuracoesBD values ('NULLV', null, null)",
            "insert into cbd_configuracoesBD values ('NUMERIC', '42', null)"});
  TConfigDB settings(connect());
  auto snapshot = db->SelectSQL(TConfigDB::kSnapshotSql);
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"mixed", "plain"},      {"MIXED", "plain"},   {"blobbed", "texto do blob ção"},
               {"NULLV", ""},           {"numeric", "42"},    {"missing", "fallback"},
               {"MIXE", "fallback"}};
  for (const auto& c : cases) EXPECT_EQ(settings.get(*snapshot, c.name, "fallback"), c.expected) << c.name;
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigDBTest, GetOnASnapshotWithoutTheColumnsGivesTheDefaultAndLogs) {
  fdb.exec({kCreateTable, "insert into cbd_configuracoesBD values ('A', '1', '')"});
  TConfigDB settings(connect());
  auto snapshot = db->SelectSQL("select cbd_dsc from cbd_configuracoesBD");
  EXPECT_EQ(settings.get(*snapshot, "a", "dflt"), "dflt");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].rfind("TConfigDB.load(), get() -> Erro: ", 0), 0u) << messages()[0];
}

TEST_F(ConfigDBTest, SaveInsertsUpperCasedAndUpdatesKeepingTheStoredName) {
  fdb.exec({kCreateTable, "insert into cbd_configuracoesBD values ('lower', 'old', '')"});
  TConfigDB settings(connect());
  settings.save("Nova Config", "valor", false);
  settings.save("Grande", "conteúdo longo", true);
  settings.save("LOWER", "new", false);
  settings.save("123", "numeric name", false);
  std::vector<std::string> expected = {"123|numeric name|", "GRANDE|Usar BLOB|conteúdo longo",
                                       "NOVA CONFIG|valor|", "lower|new|"};
  EXPECT_EQ(rows(), expected);  // read over another connection: committed
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigDBTest, SaveFailureIsHandledByTheWriterSilently) {
  TConfigDB settings(connect());  // no table: the writer answers false and logs nothing
  settings.save("x", "y", false);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigDBTest, LoadChecksTheSystemDateFormat) {
  fdb.exec({kCreateTable});
  TConfigDB settings(connect());
  settings.load();
  EXPECT_TRUE(messages().empty());
  locale.use("en_US.UTF-8");
  settings.reload();
  std::vector<std::string> expected = {"DateFormat inválido: MM/dd/yyyy"};
  EXPECT_EQ(messages(), expected);
}

TEST_F(ConfigDBTest, LoadWithoutTheTableRaisesAndWritesNothing) {
  TConfigDB settings(connect());
  EXPECT_THROW(settings.load(), std::exception);
  EXPECT_TRUE(messages().empty());
}

class StartDBTest : public ConfigDBTest {
 protected:
  void configure(const std::string& servidor, const std::string& banco) {
    writeBytes(dir / "config.xml", "<Configuracoes><BancoLocal Servidor=\"" + servidor + "\" Banco=\"" + banco +
                                       "\" Usuario=\"SYSDBA\" Senha=\"\"/></Configuracoes>");
    ASSERT_TRUE(global->loadConfigXML());
  }
};

TEST_F(StartDBTest, StartsOnAnEmbeddedDatabaseAfterTheDateCheck) {
  fdb.exec({kCreateTable});
  locale.use("en_US.UTF-8");
  configure("", fdb.path());
  EXPECT_TRUE(global->startDB());
  EXPECT_TRUE(global->db);
  EXPECT_TRUE(global->configDB);
  std::vector<std::string> expected = {"Carregando configurações XML\tOK", "DateFormat inválido: MM/dd/yyyy",
                                       "Carregando configurações no DB\tOK"};
  EXPECT_EQ(messages(), expected);
}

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

TEST_F(StartDBTest, UnreachableDatabaseLeavesTheConnectionWithoutSettings) {
  configure("", dir / "missing.fdb");
  EXPECT_FALSE(global->startDB());
  EXPECT_TRUE(global->db);
  EXPECT_FALSE(global->configDB);
  std::string last = messages().back();
  EXPECT_EQ(last.rfind("TMyDB.isOK() -> Erro: ", 0), 0u) << last;
}

TEST_F(StartDBTest, WithoutConnectionDataTheStartFails) {
  ASSERT_TRUE(global->loadConfigXML());  // no config.xml
  EXPECT_FALSE(global->startDB());
  EXPECT_FALSE(global->db);
  EXPECT_EQ(messages().back().rfind("TGlobal.startDB() -> Erro: ", 0), 0u) << messages().back();
}
