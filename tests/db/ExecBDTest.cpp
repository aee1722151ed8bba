#include <gtest/gtest.h>

#include <system_error>

#include "DbTestSupport.h"
#include "db/SettingsTableReservation.h"
#include "db/UExecBD.h"
#include "platform/RegionalSettings.h"
#include "platform/firebird/Query.h"
#include "support/FirebirdTestDb.h"
#include "support/LocaleScope.h"

namespace {

using platform::firebird::Variant;
using testing_support::entries;
using testing_support::entriesStartingWith;
using testing_support::FirebirdTestDb;
using testing_support::ServiceContext;

// The three fields of a settings row, as the settings table saves them.
void settingsRow(TExecBD& w, const std::string& nome, const std::string& vlr, const std::string& blb) {
  w.tabela = "cbd_configuracoesbd";
  w.campos.emplace_back("cbd_dsc", Variant(nome), true, false);
  w.campos.emplace_back("cbd_vlr", Variant(vlr), false, false);
  w.campos.emplace_back("cbd_vlr_blb", Variant(blb), false, false);
}

TEST(ExecBDText, SettingsStatementsByteForByte) {
  TExecBD w;
  settingsRow(w, "DIAS", "5", "");
  EXPECT_EQ(w.montarConsulta(), " select 1 from cbd_configuracoesbd where upper(cbd_dsc) = upper(:cbd_dsc)");
  EXPECT_EQ(w.montarInsert(),
            " insert into cbd_configuracoesbd(cbd_dsc, cbd_vlr, cbd_vlr_blb) values (:cbd_dsc, :cbd_vlr, "
            ":cbd_vlr_blb);");
  EXPECT_EQ(w.montarUpdate(),
            " update cbd_configuracoesbd set cbd_vlr = :cbd_vlr,  cbd_vlr_blb = :cbd_vlr_blb where "
            "upper(cbd_dsc) = upper(:cbd_dsc)");
  w.campos[0].valor = "123";
  EXPECT_EQ(w.montarWhere(), "cbd_dsc = :cbd_dsc");
}

TEST(ExecBDText, KeyComparisonFollowsTheValueAndTheLocale) {
  testing_support::LocaleScope locale("pt_BR.UTF-8");
  struct Case {
    Variant valor;
    std::string where;
  };
  std::vector<Case> cases = {{123, "k = :k"},           {"1,5", "k = :k"},        {1.5, "k = :k"},
                             {"1.5", "upper(k) = upper(:k)"}, {"abc", "upper(k) = upper(:k)"},
                             {Variant(), "upper(k) = upper(:k)"}};
  for (const Case& c : cases) {
    TExecBD w;
    w.campos.emplace_back("k", c.valor, true, false);
    EXPECT_EQ(w.montarWhere(), c.where) << c.valor.asText();
  }
}

TEST(ExecBDText, KeysJoinWithAndAndUpperIsStrippedOnlyFromParameterNames) {
  TExecBD w;
  w.tabela = "t";
  w.campos.emplace_back("upper(x)", Variant("a"), true, false);
  w.campos.emplace_back("v", Variant("b"), false, false);
  w.campos.emplace_back("n", Variant(2), true, false);
  EXPECT_EQ(w.montarWhere(), "upper(upper(x)) = upper(:x) and n = :n");
  EXPECT_EQ(w.montarUpdate(), " update t set v = :v where upper(upper(x)) = upper(:x) and n = :n");
  EXPECT_EQ(TCampoBD("UPPER(x)").getNomeParametro(), "UPPERx");
  EXPECT_EQ(TCampoBD("nome").getNomeParametro(), "nome");
  EXPECT_EQ(TCampoBD("uppupperer(a)").getNomeParametro(), "uppera");
  TExecBD semChave;
  semChave.tabela = "t";
  semChave.campos.emplace_back("v", Variant(1), false, false);
  EXPECT_EQ(semChave.montarConsulta(), " select 1 from t where ");
}

class ExecBDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec({"create table cbd_configuracoesBD (cbd_dsc varchar(100), cbd_vlr varchar(255), "
             "cbd_vlr_blb blob sub_type text)"});
    w.setDatabase(&conn.db);
  }
  // Rows as seen by another connection (committed work only).
  std::vector<std::string> committedRows() const {
    FirebirdTestDb::Connection other(db.connectionString());
    platform::firebird::Query q(other.db);
    q.setSQL("select cbd_dsc || '=' || coalesce(cbd_vlr, '<null>') || '/' || coalesce(cbd_vlr_blb, '<null>') "
             "from cbd_configuracoesBD order by cbd_dsc");
    std::vector<std::string> rows;
    for (q.open(); !q.eof(); q.next()) rows.push_back(q.field(0).text());
    return rows;
  }
  ServiceContext context;
  FirebirdTestDb db;
  FirebirdTestDb::Connection conn{db.connectionString()};
  TLog writerLog{context.basePath() + "Logs/writer.txt", 100000};
  TExecBD w{&writerLog};
  std::string writerLogText() const {
    return platform::fileExists(writerLog.fileName) ? testing_support::readBytes(writerLog.fileName) : "";
  }
};

// A failure keeps the database's codes beside its text: an update conflict
// is told apart from any other failure by its code.
TEST_F(ExecBDTest, AFailureKeepsTheDatabaseCodes) {
  settingsRow(w, "DIAS", "5", "");
  ASSERT_TRUE(w.salvar(true));
  FirebirdTestDb::Connection other(db.connectionString());
  platform::firebird::Query holder(other.db);
  holder.setSQL("update cbd_configuracoesBD set cbd_vlr = '6'");
  holder.execute();  // not committed: the row is locked
  TExecBD conflicting;
  conflicting.setDatabase(&conn.db);
  settingsRow(conflicting, "DIAS", "7", "");
  EXPECT_FALSE(conflicting.salvar(false));
  EXPECT_TRUE(isUpdateConflict(conflicting.erroCodigos)) << conflicting.erro;
  other.tr.rollback();
  conn.db.defaultTransaction().rollback();

  TExecBD missing;
  missing.setDatabase(&conn.db);
  missing.tabela = "no_such_table";
  missing.campos.emplace_back("k", Variant("x"), true, false);
  EXPECT_FALSE(missing.salvar(false));
  EXPECT_FALSE(missing.erroCodigos.empty());
  EXPECT_FALSE(isUpdateConflict(missing.erroCodigos)) << missing.erro;
  EXPECT_TRUE(w.salvar(true));
  EXPECT_TRUE(w.erroCodigos.empty());
}

TEST_F(ExecBDTest, InsertsThenUpdatesAndCommitsWhenAsked) {
  settingsRow(w, "DIAS", "5", "");
  EXPECT_TRUE(w.salvar(true));
  EXPECT_EQ(committedRows(), std::vector<std::string>{"DIAS=5/"});
  TExecBD again;
  again.setDatabase(&conn.db);
  settingsRow(again, "dias", "7", "longo");
  EXPECT_TRUE(again.salvar(true));
  EXPECT_EQ(committedRows(), std::vector<std::string>{"DIAS=7/longo"});  // the stored key keeps its case
  EXPECT_EQ(writerLogText(), "");
}

TEST_F(ExecBDTest, WithoutCommitTheRowStaysInTheOpenTransaction) {
  settingsRow(w, "A", "1", "");
  EXPECT_TRUE(w.salvar(false));
  EXPECT_TRUE(conn.tr.inTransaction());
  EXPECT_TRUE(committedRows().empty());
  platform::firebird::Query q(conn.db);
  q.setSQL("select count(*) from cbd_configuracoesBD");
  q.open();
  EXPECT_EQ(q.field(0), Variant(1));
}

TEST_F(ExecBDTest, AProbeMatchingSeveralRowsUpdatesThemAll) {
  db.exec({"insert into cbd_configuracoesBD values ('x', '1', null)",
           "insert into cbd_configuracoesBD values ('X', '2', null)"});
  settingsRow(w, "X", "9", "");
  EXPECT_TRUE(w.salvar(true));
  EXPECT_EQ(committedRows(), (std::vector<std::string>{"X=9/", "x=9/"}));
}

// Fresh writers of changing shapes, one after the other on one thread: each
// call runs the texts of its own shape, whichever shapes ran before (the
// texts are kept per shape, a few at a time).
TEST_F(ExecBDTest, EachCallRunsTheTextsOfItsOwnShape) {
  struct Field {
    const char* coluna;
    const char* valor;
    bool chave = false;
  };
  auto write = [&](const std::vector<Field>& fields, const char* tabela = "cbd_configuracoesbd") {
    TExecBD writer;
    writer.setDatabase(&conn.db);
    writer.tabela = tabela;
    for (const Field& f : fields) writer.campos.emplace_back(f.coluna, Variant(f.valor), f.chave, false);
    EXPECT_TRUE(writer.salvar(true)) << writer.erro;
  };
  auto key = [](const char* nome) { return Field{"cbd_dsc", nome, true}; };
  write({key("abc"), {"cbd_vlr_blb", "texto"}});
  // A numeric key is compared as it is, a text key through upper(); the
  // same count of fields with another column is another shape too.
  write({key("10"), {"cbd_vlr", "2"}});
  write({key("ABC"), {"cbd_vlr", "3"}});
  // Another table.
  db.exec({"create table outra (cbd_dsc varchar(100), cbd_vlr varchar(255), cbd_vlr_blb blob sub_type text)"});
  write({key("novo"), {"cbd_vlr", "5"}}, "outra");
  // More shapes than are kept (the table's letter case, the fields' order,
  // one field more), then the first again.
  for (int shape = 0; shape < 8; ++shape) {
    std::vector<Field> fields{{"cbd_vlr", "x"}};
    if (shape & 2) fields.push_back({"cbd_vlr_blb", "y"});
    fields.insert(shape & 4 ? fields.end() : fields.begin(), key("outro"));
    write(fields, shape & 1 ? "CBD_CONFIGURACOESBD" : "cbd_configuracoesbd");
  }
  write({key("Abc"), {"cbd_vlr", "4"}});
  EXPECT_EQ(committedRows(), (std::vector<std::string>{"10=2/<null>", "abc=4/texto", "outro=x/y"}));
}

TEST_F(ExecBDTest, FailuresAnswerFalseWithOneLinePerError) {
  TExecBD semChave(&writerLog);
  semChave.setDatabase(&conn.db);
  semChave.tabela = "cbd_configuracoesbd";
  semChave.campos.emplace_back("cbd_vlr", Variant("1"), false, false);
  EXPECT_FALSE(semChave.salvar(true));
  EXPECT_EQ(entriesStartingWith(writerLogText(), "TExecBD.salvar() -> Erro: "), 1);

  db.exec({"insert into cbd_configuracoesBD values ('K', 'v', null)"});
  TExecBD soChaves(&writerLog);
  soChaves.setDatabase(&conn.db);
  soChaves.tabela = "cbd_configuracoesbd";
  soChaves.campos.emplace_back("cbd_dsc", Variant("K"), true, false);
  EXPECT_FALSE(soChaves.salvar(true));  // update with an empty SET: prepare and execution both fail
  EXPECT_EQ(entriesStartingWith(writerLogText(), "TExecBD.salvar() -> Erro: "), 3);

  TExecBD semBanco(&writerLog);
  settingsRow(semBanco, "A", "1", "");
  EXPECT_FALSE(semBanco.salvar(true));
  EXPECT_EQ(entriesStartingWith(writerLogText(), "TExecBD.salvar() -> Erro: "), 4);
  EXPECT_EQ(context.serviceLog(), "");
}

TEST_F(ExecBDTest, InsertOfAFlaggedKeyWarnsInTheServiceLog) {
  w.tabela = "cbd_configuracoesbd";
  w.campos.emplace_back("cbd_dsc", Variant("NOVO"), true, true);
  w.campos.emplace_back("cbd_vlr", Variant("1"), false, true);
  EXPECT_TRUE(w.salvar(true));
  EXPECT_EQ(entries(context.serviceLog(), "ver isso aqui. TExecBD.salvar()"), 1);
  EXPECT_TRUE(w.salvar(true));  // now an update: no warning
  EXPECT_EQ(entries(context.serviceLog(), "ver isso aqui. TExecBD.salvar()"), 1);
}

// A writer whose log is the service log shows the order of the steps: the
// failed prepare is written first, then the insert's warning, then the
// failed execution.
TEST_F(ExecBDTest, AFailedPrepareIsWrittenBeforeTheInsertWarning) {
  TExecBD toServiceLog(global->log.get());
  toServiceLog.setDatabase(&conn.db);
  toServiceLog.tabela = "cbd_configuracoesbd";
  toServiceLog.campos.emplace_back("cbd_dsc", Variant("NOVO"), true, true);
  toServiceLog.campos.emplace_back("no_such_column", Variant("1"), false, false);
  EXPECT_FALSE(toServiceLog.salvar(true));

  std::string log = context.serviceLog();  // newest first
  const std::string error = "\tTExecBD.salvar() -> Erro: ";
  size_t execution = log.find(error);
  size_t warning = log.find("\tver isso aqui. TExecBD.salvar()\r\n");
  size_t prepare = log.rfind(error);
  ASSERT_NE(warning, std::string::npos) << log;
  EXPECT_LT(execution, warning) << log;
  EXPECT_LT(warning, prepare) << log;
  EXPECT_EQ(entriesStartingWith(log, "TExecBD.salvar() -> Erro: "), 2) << log;
  EXPECT_NE(log.find("NO_SUCH_COLUMN", prepare), std::string::npos) << log;
}

// A write to the writer's log that fails is no answer of salvar: the file
// error reaches the caller, from the prepare's report as from the others.
TEST_F(ExecBDTest, AFailingLogWriteReachesTheCaller) {
  TLog missingFolder(context.basePath() + "missing/writer.txt", 1000);
  TExecBD prepareFails(&missingFolder);
  prepareFails.setDatabase(&conn.db);
  prepareFails.tabela = "cbd_configuracoesbd";
  prepareFails.campos.emplace_back("cbd_dsc", Variant("NOVO"), true, false);
  prepareFails.campos.emplace_back("no_such_column", Variant("1"), false, false);
  EXPECT_THROW(prepareFails.salvar(true), std::system_error);

  TExecBD probeFails(&missingFolder);
  probeFails.setDatabase(&conn.db);
  probeFails.tabela = "no_such_table";
  probeFails.campos.emplace_back("k", Variant("x"), true, false);
  EXPECT_THROW(probeFails.salvar(true), std::system_error);
  EXPECT_EQ(context.serviceLog(), "");
}

TEST_F(ExecBDTest, BlobFieldsFromAStreamOrNull) {
  settingsRow(w, "B", "Usar BLOB", "");
  w.campos[2].tipo = 2;
  *w.campos[2].stream << std::string(70000, 'q');
  EXPECT_TRUE(w.salvar(true));
  TExecBD semStream;
  semStream.setDatabase(&conn.db);
  settingsRow(semStream, "C", "x", "ignored");
  semStream.campos[2].tipo = 2;
  semStream.campos[2].stream.reset();
  semStream.campos[1].tipo = 3;  // binds nothing: the parameter stays null
  EXPECT_TRUE(semStream.salvar(true));
  auto blobRow = [&](const std::string& nome, const std::string& vlr, auto&& fillStream) {
    TExecBD writer;
    writer.setDatabase(&conn.db);
    settingsRow(writer, nome, vlr, "ignored");
    writer.campos[2].tipo = 2;
    fillStream(writer.campos[2].stream);
    EXPECT_TRUE(writer.salvar(true)) << nome;
  };
  // A stream never written is the new empty stream every field starts with.
  blobRow("D", "x", [](FieldStream&) {});
  // Written after a reset, a field has a stream again.
  blobRow("E", "y", [](FieldStream& stream) {
    stream.reset();
    *stream << "de novo";
  });
  EXPECT_EQ(committedRows(), (std::vector<std::string>{"B=Usar BLOB/" + std::string(70000, 'q'), "C=<null>/<null>",
                                                       "D=x/", "E=y/de novo"}));
}

TEST_F(ExecBDTest, ExecutarRunsAFreeStatement) {
  w.sql = "insert into cbd_configuracoesBD (cbd_dsc) values ('livre')";
  EXPECT_TRUE(w.executar(true));
  EXPECT_EQ(committedRows(), std::vector<std::string>{"livre=<null>/<null>"});
  w.sql = "";
  EXPECT_FALSE(w.executar(true));
  EXPECT_EQ(entriesStartingWith(writerLogText(), "TExecBD.executar() -> Erro: "), 1);

  TExecBD semLog;
  semLog.setDatabase(&conn.db);
  semLog.sql = "update no_table set a = 1";
  EXPECT_FALSE(semLog.executar(true));
  EXPECT_EQ(context.serviceLog(), "");
}

// A writer handed COMMIT or ROLLBACK as its statement answers false with
// the reason, and the connection's transaction goes on: its pending work is
// still there and ends only when the transaction is told to.
TEST_F(ExecBDTest, ExecutarOfATransactionStatementLeavesTheTransactionInUse) {
  settingsRow(w, "PENDENTE", "1", "");
  ASSERT_TRUE(w.salvar(false));
  for (const char* sql : {"commit", "rollback", "commit retain", "set transaction"}) {
    TExecBD semLog;
    semLog.setDatabase(&conn.db);
    semLog.sql = sql;
    EXPECT_FALSE(semLog.executar(true)) << sql;
    EXPECT_NE(semLog.erro.find("COMMIT, ROLLBACK and SET TRANSACTION"), std::string::npos) << semLog.erro;
    EXPECT_TRUE(conn.tr.inTransaction()) << sql;
  }
  EXPECT_TRUE(committedRows().empty());
  TExecBD next;
  next.setDatabase(&conn.db);
  next.sql = "insert into cbd_configuracoesBD (cbd_dsc) values ('DEPOIS')";
  EXPECT_TRUE(next.executar(true)) << next.erro;
  EXPECT_EQ(next.erro, "");
  EXPECT_EQ(committedRows(), (std::vector<std::string>{"DEPOIS=<null>/<null>", "PENDENTE=1/"}));
}

}  // namespace
