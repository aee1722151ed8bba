// The database layer on a database shared with programs that keep their
// texts as Windows-1252 bytes: the settings table in charset NONE columns,
// and a table with NONE, WIN1252 and UTF8 columns, written and read by a
// plain client on one side and by SelectSQL, TConfigDB and TExecBD on the
// other.
#include <gtest/gtest.h>


#include "DbTestSupport.h"
#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "support/FirebirdTestDb.h"
#include "support/PlainClient.h"

namespace {

using platform::firebird::Variant;
using testing_support::FirebirdTestDb;
using testing_support::plainClientBytes;
using testing_support::plainClientRun;

// The settings table as such a laboratory has it, filled by its programs.
const std::string kSettingsScript =
    "create table cbd_configuracoesBD (cbd_dsc varchar(100) character set none not null, "
    "cbd_vlr varchar(1000) character set none, cbd_vlr_blb blob sub_type text character set none);\n"
    "create table cadastro (id integer not null, n varchar(60) character set none, "
    "w varchar(60) character set win1252, u varchar(60) character set utf8, "
    "nota blob sub_type text character set none);\n"
    "commit;\n"
    "insert into cbd_configuracoesBD values ('CIDADE', 'S\xE3o Paulo', '');\n"
    "insert into cbd_configuracoesBD values ('Configura\xE7\xE3o', 'Usar BLOB', 'Laborat\xF3rio S\xE3o Jo\xE3o');\n"
    "insert into cbd_configuracoesBD values ('Op\xE7\xE3o', 'usar blob', '\x80 10,00');\n"
    "insert into cadastro values (1, 'Jos\xE9', _win1252 'Jos\xE9', _win1252 'Jos\xE9', 'nota \xE0 parte');\n"
    "commit;\n";

class CharsetDbTest : public ContextTest {
 protected:
  void SetUp() override { plainClientRun(fdb.path(), kSettingsScript); }
  std::unique_ptr<TMyDB> connect(const std::string& charset = kDefaultDatabaseCharset) {
    return std::make_unique<TMyDB>(fdb.connectionString(), "SYSDBA", "", dir.path(), charset);
  }
  std::string stored(const std::string& expression, const std::string& from) {
    return plainClientBytes(fdb.path(), expression, from).value_or("<null>");
  }
  FirebirdTestDb fdb;
};

}  // namespace

TEST_F(CharsetDbTest, PlainClientTextsReadAsUtf8ThroughSelectSqlAndGet) {
  auto db = connect();
  auto cadastro = db->SelectSQL("select n, w, u, nota from cadastro");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cadastro->fieldAsText(i), "José") << i;
  EXPECT_EQ(cadastro->fieldAsText(3), "nota à parte");

  TConfigDB settings(*db);
  auto snapshot = db->SelectSQL(TConfigDB::kSnapshotSql);
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"cidade", "São Paulo"},
               {"CONFIGURAÇÃO", "Laboratório São João"},  // accented name, marker
               {"opção", "€ 10,00"},                      // marker in other letter case
               {"Opcao", "padrão"}};
  for (const auto& c : cases) EXPECT_EQ(settings.get(*snapshot, c.name, "padrão"), c.expected) << c.name;
  EXPECT_TRUE(messages().empty());
}

TEST_F(CharsetDbTest, SaveAndWriterStoreTheBytesAPlainClientReads) {
  {
    auto db = connect();
    TConfigDB settings(*db);
    settings.save("Observação", "Café com açúcar", false);
    settings.save("Modelo", "<laudo>São João €</laudo>", true);
    settings.save("cidade", "São José", false);  // updates the stored row
    settings.save("configuração", "Laboratório Novo", true);

    TLog writerLog(dir.path() + "Logs/writer.txt", 100000);
    TExecBD w(&writerLog);
    w.setDatabase(&db->database);
    w.tabela = "cadastro";
    w.campos.emplace_back("id", Variant(2), true, false);
    for (const char* column : {"n", "w", "u", "nota"}) w.campos.emplace_back(column, Variant("Ação €"), false, false);
    EXPECT_TRUE(w.salvar(true));
  }
  const std::string settingsWhere = "cbd_configuracoesBD where cbd_dsc = ";
  EXPECT_EQ(stored("cbd_vlr", settingsWhere + "'OBSERVA\xE7\xE3O'"), "Caf\xE9 com a\xE7\xFA" "car");
  EXPECT_EQ(stored("cbd_vlr_blb", settingsWhere + "'OBSERVA\xE7\xE3O'"), "");
  EXPECT_EQ(stored("cbd_vlr", settingsWhere + "'MODELO'"), "Usar BLOB");
  EXPECT_EQ(stored("cbd_vlr_blb", settingsWhere + "'MODELO'"), "<laudo>S\xE3o Jo\xE3o \x80</laudo>");
  EXPECT_EQ(stored("cbd_vlr", settingsWhere + "'CIDADE'"), "S\xE3o Jos\xE9");
  EXPECT_EQ(stored("cbd_vlr_blb", settingsWhere + "'Configura\xE7\xE3o'"), "Laborat\xF3rio Novo");
  EXPECT_EQ(stored("count(*)", "cbd_configuracoesBD"), "5");  // updates found their rows
  for (const char* column : {"n", "w", "nota"})
    EXPECT_EQ(stored(column, "cadastro where id = 2"), "A\xE7\xE3o \x80") << column;
  EXPECT_EQ(stored("u", "cadastro where id = 2"), "Ação €");  // a UTF8 column holds UTF-8
}

TEST_F(CharsetDbTest, CharacterOutsideWindows1252IsRefusedAndNothingIsWritten) {
  {
    auto db = connect();
    TConfigDB settings(*db);
    settings.save("NOVO", "Łódź", false);      // the writer fails silently, as it has no log
    settings.save("cidade", "Kraków ✓", true);  // nor is the stored row touched

    TLog writerLog(dir.path() + "Logs/writer.txt", 100000);
    TExecBD w(&writerLog);
    w.setDatabase(&db->database);
    w.tabela = "cadastro";
    w.campos.emplace_back("id", Variant(1), true, false);
    w.campos.emplace_back("u", Variant("Zoë 中文"), false, false);
    EXPECT_FALSE(w.salvar(true));
    // The log keeps Windows-1252: the character itself shows as '?', its number stays.
    std::string log = platform::windows1252ToUtf8(testing_support::readBytes(writerLog.fileName));
    EXPECT_NE(log.find("TExecBD.salvar() -> Erro: The character \"?\" (U+4E2D) of parameter \"u\" cannot be "
                       "written in the connection character set WIN1252"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(stored("count(*)", "cbd_configuracoesBD where cbd_dsc = 'NOVO'"), "0");
  EXPECT_EQ(stored("cbd_vlr", "cbd_configuracoesBD where cbd_dsc = 'CIDADE'"), "S\xE3o Paulo");
  EXPECT_EQ(stored("u", "cadastro where id = 1"), "Jos\xC3\xA9");
}

TEST_F(CharsetDbTest, Utf8SettingReadsTheStoredBytesUnconverted) {
  auto db = connect("utf8");
  auto cadastro = db->SelectSQL("select n, u from cadastro");
  EXPECT_EQ(cadastro->fieldAsText(0), "Jos\xE9");  // NONE: the bytes as stored
  EXPECT_EQ(cadastro->fieldAsText(1), "José");
}

TEST_F(CharsetDbTest, UnsupportedSettingMakesIsOkAnswerFalseWithTheReason) {
  auto db = connect("LATIN1");
  EXPECT_FALSE(db->isOK());
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0],
            "TMyDB.isOK() -> Erro: The connection character set \"LATIN1\" is not supported: use WIN1252 or UTF8");
}
