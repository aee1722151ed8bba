// Statements reused on the connection: the writer and the builder behave on
// the hundredth call as on the first (the texts the engine holds, answers,
// errors and log lines), a table changed by another connection between two
// calls does not break the next one, and what is released lets another
// connection drop the table (the service's loop: tests/service).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "DbTestSupport.h"
#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/Windows1252.h"
#include "platform/TextCase.h"
#include "platform/firebird/ParamScanner.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/StatementCache.h"
#include "support/FirebirdTestDb.h"

namespace {

using namespace std::chrono_literals;
using platform::firebird::Variant;
using testing_support::FirebirdTestDb;
using testing_support::succeedsWithin;

// The text the engine gets for a statement of ours: parameters as '?'.
std::string sentText(const std::string& sql) {
  return std::string(platform::trimBlanks(platform::firebird::scanNamedParameters(platform::firebird::sqlLines(sql)).positional));
}

// Texts of the statements the connection's attachment holds prepared, sorted
// (the monitoring query itself left out).
std::vector<std::string> preparedTexts(TMyDB& db) {
  std::vector<std::string> texts;
  {
    platform::firebird::Query q(db.database);
    q.setSQL("select mon$sql_text from mon$statements where mon$attachment_id = current_connection");
    for (q.open(); !q.eof(); q.next()) {
      std::string text(platform::trimBlanks(q.field(0).asText()));
      if (text.find("mon$statements") == std::string::npos) texts.push_back(text);
    }
  }
  db.transaction.commit();  // the next look takes a new snapshot
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The entries of a log's bytes, each without its timestamp, line breaks as
// CR LF.
std::vector<std::string> entriesOf(const std::string& raw) {
  const std::string bytes = testing_support::normalized(raw);  // the newest entry's breaks as the older ones
  static const std::regex stamp("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\t");
  std::vector<std::string> out;
  std::sregex_token_iterator it(bytes.begin(), bytes.end(), stamp, -1), end;
  for (; it != end; ++it)
    if (it->length() > 0) out.push_back(*it);
  return out;
}

class StatementReuseTest : public ContextTest {
 protected:
  void SetUp() override {
    fdb.exec({"create table t (id integer not null primary key, nome varchar(10))"});
    db = std::make_unique<TMyDB>(fdb.connectionString(), "SYSDBA", "", basePath());
  }
  std::unique_ptr<TExecBD> writer(int id, const std::string& nome, TLog* log = nullptr) {
    auto w = db->newExecBD();
    w->log = log;
    w->tabela = "t";
    w->campos.emplace_back("id", Variant(id), true, false);
    w->campos.emplace_back("nome", Variant(nome), false, false);
    return w;
  }
  // The rows of a builder's result, one "a|b|..." text per row.
  static std::vector<std::string> rowsOf(platform::firebird::MemDataset& ds) {
    std::vector<std::string> rows;
    for (ds.first(); !ds.eof(); ds.next()) {
      std::string row;
      for (int i = 0; i < ds.fieldCount(); ++i) row += (i ? "|" : "") + ds.fieldAsText(i);
      rows.push_back(row);
    }
    return rows;
  }

  FirebirdTestDb fdb;
  std::unique_ptr<TMyDB> db;
};

// What one call of each kind shows its caller; every call must show the same.
struct Outcome {
  bool saved = false;
  std::string erro;
  std::vector<std::string> builtRows, freeRows;
  std::string failedBuilder;
};

TEST_F(StatementReuseTest, TheHundredthCallBehavesAsTheFirst) {
  TLog writerLog(basePath() + "Logs/writer.txt", 1000000);
  const std::string tooLong(20, 'x');  // beyond varchar(10): the write fails on every call
  std::vector<std::string> firstTexts;
  Outcome first;
  for (int call = 1; call <= 100; ++call) {
    SCOPED_TRACE(call);
    Outcome now;
    now.saved = writer(1, "nome " + std::to_string(call % 2))->salvar(true);  // an insert, then updates
    auto failing = writer(2, tooLong, &writerLog);
    EXPECT_FALSE(failing->salvar(true));
    now.erro = failing->erro;

    auto built = db->newPesquisaBD();
    built->campos = {"id", "nome"};
    built->tabelas = "t";
    built->condicoes.push_back({"t.id", "=", Variant(1), {}, {}, {}});
    built->executar();
    now.builtRows = rowsOf(built->resultado);
    std::unique_ptr<platform::firebird::MemDataset> free = db->run("select id, nome from t order by id");
    now.freeRows = rowsOf(*free);
    try {
      db->run("select no_such_column from t");
    } catch (const std::exception& e) {
      now.failedBuilder = e.what();  // no columns for the empty result
    }

    if (call == 1) {
      first = now;
      EXPECT_TRUE(first.saved);
      EXPECT_NE(first.erro.find("string truncation"), std::string::npos) << first.erro;
      EXPECT_FALSE(first.failedBuilder.empty());
    }
    const std::vector<std::string> row = {"1|nome " + std::to_string(call % 2)};
    EXPECT_EQ(now.saved, first.saved);
    EXPECT_EQ(now.erro, first.erro);
    EXPECT_EQ(now.builtRows, row);
    EXPECT_EQ(now.freeRows, row);
    EXPECT_EQ(now.failedBuilder, first.failedBuilder);
    if (call == 2) firstTexts = preparedTexts(*db);
  }

  // The engine holds each text once, as the writer and builder write them.
  std::vector<std::string> texts = preparedTexts(*db);
  auto w = writer(1, "x");
  // The insert failed on every call (the second writer's), so it is freed
  // after each use and not held.
  for (const std::string& t : texts) EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 1) << t;
  for (const std::string& e : {sentText(w->montarConsulta()), sentText(w->montarUpdate())})
    EXPECT_NE(std::find(texts.begin(), texts.end(), e), texts.end()) << e;
  EXPECT_EQ(std::find(texts.begin(), texts.end(), sentText(w->montarInsert())), texts.end());
  EXPECT_EQ(texts, firstTexts);

  // The same lines, every call: the writer's error in its log, the
  // builder's in the service log.
  for (const std::string& path : {writerLog.fileName, basePath() + "Logs/zurivezazoro.txt"}) {
    SCOPED_TRACE(path);
    std::vector<std::string> lines = entriesOf(testing_support::readBytes(path));
    ASSERT_EQ(lines.size(), 100u);
    for (const std::string& line : lines) EXPECT_EQ(line, lines.front());
  }
  EXPECT_NE(entriesOf(testing_support::readBytes(writerLog.fileName)).front().find(
                "TExecBD.salvar() -> Erro: " + first.erro.substr(0, first.erro.find('\n'))),
            std::string::npos);
  EXPECT_NE(entriesOf(testing_support::readBytes(basePath() + "Logs/zurivezazoro.txt")).front().find(
                "TPesquisaBD.executar() -> Erro: "),
            std::string::npos);

  db->releaseStatements();
  EXPECT_TRUE(preparedTexts(*db).empty());
}

TEST_F(StatementReuseTest, ATableChangedByAnotherConnectionBetweenTwoCalls) {
  ASSERT_TRUE(writer(1, "antes")->salvar(true));
  ASSERT_EQ(rowsOf(*db->run("select * from t")), std::vector<std::string>{"1|antes"});

  fdb.exec({"alter table t add extra varchar(10) default 'novo'"});

  EXPECT_TRUE(writer(1, "depois")->salvar(true));  // the same texts as before the change
  EXPECT_TRUE(writer(2, "outro")->salvar(true));
  auto withExtra = writer(3, "terceiro");
  withExtra->campos.emplace_back("extra", Variant("dado"), false, false);
  EXPECT_TRUE(withExtra->salvar(true)) << withExtra->erro;
  EXPECT_EQ(rowsOf(*db->run("select * from t order by id")).size(), 3u);

  // Once released (as the service's loop and the end of a command do), the
  // same text shows the table's new shape.
  // (The insert of row 2 ran as prepared before the change, so its new
  // column took no default: the engine's answer for a statement prepared
  // before another connection's change.)
  db->releaseStatements();
  std::vector<std::string> rows = rowsOf(*db->run("select * from t order by id"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "1|depois|");
  EXPECT_EQ(rows[1].rfind("2|outro|", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2], "3|terceiro|dado");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// What the service's loop and the end of an operator command call.
TEST_F(StatementReuseTest, ReleasedStatementsLetAnotherConnectionDropTheTable) {
  ASSERT_EQ(rowsOf(*db->run("select id from t")), std::vector<std::string>{});
  ASSERT_TRUE(writer(1, "um")->salvar(true));  // commits: only the statements hold the table now
  // Held: the engine refuses to drop a table that a prepared statement uses.
  EXPECT_NE(succeedsWithin(fdb, "drop table t", 0ms), "");

  ASSERT_TRUE(writer(1, "dois")->salvar(true));
  db->releaseIdleStatements();  // used just now: kept
  EXPECT_GE(db->database.statements().size(), 2u);  // at least the probe and the update
  std::this_thread::sleep_for(TMyDB::kStatementIdleTime);
  db->releaseIdleStatements();
  EXPECT_EQ(succeedsWithin(fdb, "drop table t", 0ms), "");
}

TEST_F(StatementReuseTest, ADdlStatementOfTheSameConnectionReleasesTheOthers) {
  ASSERT_TRUE(writer(1, "um")->salvar(true));
  TExecBD drop;
  drop.setDatabase(&db->database);
  drop.sql = "drop table t";
  EXPECT_TRUE(drop.executar(true)) << drop.erro;
}

}  // namespace
