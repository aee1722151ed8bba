/*
 * Tests the TPesquisaBD query builder and its TCondicaoBD conditions. The MontarSQL and Condicao
 * tests check the text that montarSQL, getTexto and getNomeParametro produce, with no database
 * involved. The fixture tests attach a builder to a temporary Firebird database with setDatabase,
 * and then run executar. Its rows are read back from resultado, and failures are read from the
 * service log. When sql is set it runs as written, and the clause lists are skipped.
 */
#include <gtest/gtest.h>

#include <thread>

#include "db/UPesquisaBD.h"
#include "platform/firebird/Transaction.h"
#include "support/FirebirdTestDb.h"
#include "DbTestSupport.h"

namespace {

using platform::firebird::Variant;
using testing_support::entries;
using testing_support::entriesStartingWith;
using testing_support::FirebirdTestDb;
using testing_support::ServiceContext;

// The values default to empty Variants, so a one-value operator passes only v1, and an "in" list
// leaves both empty and fills valores.
TCondicaoBD condicao(std::string campo, std::string operador, Variant v1 = {}, Variant v2 = {}) {
  TCondicaoBD c;
  c.campo = std::move(campo);
  c.operador = std::move(operador);
  c.valor1 = std::move(v1);
  c.valor2 = std::move(v2);
  return c;
}

TEST(MontarSQL, OneColumnOneTableIsFourLines) {
  TPesquisaBD p;
  p.campos = {"id"};
  p.tabelas = "t";
  EXPECT_EQ(p.montarSQL(), " select \r\nid\r\n from\r\nt\r\n");
}

// Empty entries in campos and agrupamentos are dropped. The where clause opens with an empty line,
// and each condition stands on its own line, joined by " and ". With ordem empty, the entry marked
// true (padrao) is used, so "a.id" is chosen over "b.nome desc".
TEST(MontarSQL, EveryClauseInItsLine) {
  TPesquisaBD p;
  p.primeiros = 25;
  p.distinto = true;
  p.campos = {"a.id", "", "b.nome"};
  p.tabelas = "a join b on b.id = a.id";
  p.condicoes = {condicao("a.id", ">=", 1), condicao("b.d", "between", 1, 2)};
  p.agrupamentos = {"a.id", "", "b.nome"};
  p.ordens = {{"nome", "b.nome desc", false}, {"id", "a.id", true}};
  EXPECT_EQ(p.montarSQL(),
            " select first 25 distinct \r\n"
            "a.id, b.nome\r\n"
            " from\r\n"
            "a join b on b.id = a.id\r\n"
            " where\r\n"
            "\r\n"
            "a.id >= :id1\r\n"
            " and \r\n"
            "b.d between :d1 and :d2\r\n"
            "group by a.id, b.nome\r\n"
            " order by \r\n"
            "a.id\r\n");
  // ordem selects an entry by its key: "nome" yields that entry's text.
  p.ordem = "nome";
  EXPECT_EQ(p.getOrdem()->texto, "b.nome desc");
}

// A negative primeiros writes no "first" clause. Lists that hold only empty entries leave the
// field line blank and write no group by.
TEST(MontarSQL, LimitsListsAndOrderingsAtTheirEdges) {
  TPesquisaBD p;
  p.tabelas = "t";
  p.primeiros = -3;
  p.campos = {"", ""};
  p.agrupamentos = {"", ""};
  EXPECT_EQ(p.montarSQL(), " select \r\n\r\n from\r\nt\r\n");
  // Zero also drops "first", while "distinct" is still written.
  p.primeiros = 0;
  p.distinto = true;
  EXPECT_EQ(p.montarSQL().substr(0, 19), " select distinct \r\n");

  p.ordens = {{"id", "id", true}};
  p.ordem = "ID";  // keys match letter case exactly, and the default is no fallback
  EXPECT_EQ(p.getOrdem(), nullptr);
  // A named ordem that matches no key makes montarSQL throw, rather than leaving order by out.
  EXPECT_THROW(p.montarSQL(), std::exception);
  p.ordem.clear();
  // With no ordem and no entry marked as default, nothing is chosen.
  p.ordens[0].padrao = false;
  EXPECT_EQ(p.getOrdem(), nullptr);
}

struct TextoCase {
  TCondicaoBD c;
  std::string texto;
};

// Operators are written in lowercase. A set expressao replaces the column form whole. In an "in"
// list, each value gets its own parameter, base plus "1_" plus its position. A lone valor1 under
// "in" becomes a one-item list.
TEST(Condicao, TextOfEachForm) {
  TCondicaoBD expressao = condicao("x", "=", 1);
  expressao.expressao = "x is not null";
  TCondicaoBD lista = condicao("t.cor", "In");
  lista.valores = {"azul", "verde", "roxo"};
  std::vector<TextoCase> cases = {
      {condicao("t.x", ">=", 1), "t.x >= :x1"},
      {condicao("d", "BETWEEN", 1, 2), "d between :d1 and :d2"},
      {expressao, "x is not null"},
      {lista, "t.cor in (:cor1_1, :cor1_2, :cor1_3)"},
      {condicao("cor", "in", "azul"), "cor in (:cor1_1)"},
  };
  for (const TextoCase& c : cases) EXPECT_EQ(c.c.getTexto(), c.texto);
}

// Each pair records the base that getNomeParametro derives from a column text. Condition texts
// append a number to that base, so t.x gives :x1.
TEST(Condicao, ParameterBaseFromTheDottedColumn) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"t.x", "x"},
      {"x", "x"},
      {"count(t.x)", "x"},
      {"count(x)", "count(x"},
      {" t . x ", "x"},
      {"t\tx", "x"},  // a blank ends a token
      {"a.b.c", "b"},
      {"t.", ""},
      {"\"T\".\"A\"\"B\"", "A\"B"},
      {"\"t.x\"", "\"t.x\""},  // one token: the column as it stands
      {"\"t.x", "\"t.x"},
      {"t.\"x", "x"},
      {std::string("t\0.x", 4), std::string("t\0.x", 4)},  // a NUL ends the list: one token
  };
  for (const auto& [campo, base] : cases) {
    TCondicaoBD c;
    c.campo = campo;
    EXPECT_EQ(c.getNomeParametro(), base) << campo;
  }
}

// Four pessoa rows, where Davi has a null cor and nascido. The builder shares the one connection
// opened for the fixture.
class PesquisaBDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec({"create table pessoa (id integer not null, nome varchar(40), cor varchar(10), nascido date)",
             "insert into pessoa values (1, 'Ana', 'azul', '2000-01-01')",
             "insert into pessoa values (2, 'Bruno', 'verde', '2001-06-15')",
             "insert into pessoa values (3, 'Carla', 'roxo', '2002-12-31')",
             "insert into pessoa values (4, 'Davi', null, null)"});
    p.setDatabase(&conn.db);
  }
  // Walks from first() on, so the helper can be called again after each executar.
  std::vector<int64_t> ids() {
    std::vector<int64_t> out;
    for (p.resultado.first(); !p.resultado.eof(); p.resultado.next()) out.push_back(p.resultado.field(0).integer());
    return out;
  }
  ServiceContext context;
  FirebirdTestDb db;
  FirebirdTestDb::Connection conn{db.connectionString()};
  TPesquisaBD p;
};

// The date range excludes Davi, whose date is null. The expression drops Bruno, and id <= 3 keeps
// 1 and 3.
TEST_F(PesquisaBDTest, BuiltStatementBindsEveryConditionForm) {
  p.campos = {"p.id", "p.nome"};
  p.tabelas = "pessoa p";
  TCondicaoBD cores = condicao("p.cor", "IN");
  cores.valores = {"azul", "roxo", "verde"};
  TCondicaoBD expressao;
  expressao.expressao = "p.nome <> 'Bruno'";
  p.condicoes = {condicao("p.nascido", "between", platform::firebird::Date{2000, 1, 1}, platform::firebird::Date{2002, 12, 31}), cores,
                 expressao, condicao("p.id", "<=", 3)};
  p.ordens = {{"id", "p.id", true}};
  EXPECT_TRUE(p.executar());
  EXPECT_EQ(ids(), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(p.resultado.fieldName(1), "NOME");
  EXPECT_EQ(context.serviceLog(), "");
}

// campos and tabelas name nothing that exists, yet the run succeeds, which shows they are ignored
// when sql is set.
TEST_F(PesquisaBDTest, FreeTextRunsUnchangedAndASecondRunKeepsOnlyItsRows) {
  p.sql = "select id from pessoa where id = 2";
  p.campos = {"no such column"};
  p.tabelas = "no_such_table";
  EXPECT_TRUE(p.executar());
  EXPECT_EQ(ids(), std::vector<int64_t>{2});

  p.sql = "select id from pessoa where id > 2 order by id";
  EXPECT_TRUE(p.executar());
  EXPECT_EQ(ids(), (std::vector<int64_t>{3, 4}));
}

// Builders on two threads, each on a connection of its own, run at the same
// moments over and over: each gets its own rows, and none fails for the
// other (nothing of a run is shared across the process).
TEST_F(PesquisaBDTest, BuildersOnTwoThreadsRunSideBySide) {
  // Each thread uses its own connection and builder. Exceptions are swallowed, so any failed run
  // shows only as a count below kRuns.
  constexpr int kRuns = 200;
  auto runs = [&](int id, int& right) {
    FirebirdTestDb::Connection own(db.connectionString());
    TPesquisaBD builder;
    builder.setDatabase(&own.db);
    builder.sql = "select id from pessoa where id = " + std::to_string(id);
    for (int i = 0; i < kRuns; ++i) {
      try {
        builder.executar();
        if (builder.resultado.recordCount() == 1 && builder.resultado.field(0) == Variant(id)) ++right;
      } catch (const std::exception&) {
      }
    }
  };
  int rightOne = 0, rightTwo = 0;
  std::thread one(runs, 1, std::ref(rightOne));
  std::thread two(runs, 2, std::ref(rightTwo));
  one.join();
  two.join();
  EXPECT_EQ(rightOne, kRuns);
  EXPECT_EQ(rightTwo, kRuns);
  EXPECT_EQ(context.serviceLog(), "");
}

// An empty result stays open and still reports both columns.
TEST_F(PesquisaBDTest, NoRowsLeavesAnOpenEmptyResultWithTheColumns) {
  p.campos = {"id", "nome"};
  p.tabelas = "pessoa";
  p.condicoes = {condicao("id", ">", 100)};
  EXPECT_TRUE(p.executar());
  EXPECT_TRUE(p.resultado.active());
  EXPECT_EQ(p.resultado.recordCount(), 0);
  EXPECT_EQ(p.resultado.fieldCount(), 2);
}

// Free text is taken as it stands, so only the open step fails and writes one line. No "Foi
// encontrado" search line appears.
TEST_F(PesquisaBDTest, RejectedFreeTextWritesOneLineAndTheEmptyResultFails) {
  p.sql = "select nothing from nowhere";
  EXPECT_THROW(p.executar(), std::exception);
  std::string log = context.serviceLog();
  EXPECT_EQ(entriesStartingWith(log, "TPesquisaBD.executar() -> Erro: "), 1);
  EXPECT_NE(log.find("Table unknown"), std::string::npos) << log;
  EXPECT_EQ(entriesStartingWith(log, "Foi encontrado"), 0);
}

// An empty column makes the built statement invalid. The search line quotes that SQL through
// sqlLines, and the open error follows it.
TEST_F(PesquisaBDTest, FailedPrepareIsASearchErrorWrittenBeforeTheOpenError) {
  p.campos = {""};
  p.tabelas = "pessoa";
  p.condicoes = {condicao("id", "=", 1)};
  EXPECT_THROW(p.executar(), std::exception);
  std::string log = context.serviceLog();
  size_t searchAt = testing_support::entryAt(
      log, "Foi encontrado um erro durante a pesquisa.\rSQL: " + platform::firebird::sqlLines(p.montarSQL()) + "\rErro: ");
  size_t openAt = testing_support::entryAt(log, "TPesquisaBD.executar() -> Erro: ");
  ASSERT_NE(searchAt, std::string::npos) << log;
  ASSERT_NE(openAt, std::string::npos) << log;
  EXPECT_LT(openAt, searchAt);  // newest first: the open line was written after
}

// montarSQL throws before any text exists, so the logged SQL is empty.
TEST_F(PesquisaBDTest, BuildFailureReportsAnEmptySqlText) {
  p.campos = {"id"};
  p.tabelas = "pessoa";
  p.ordens = {{"id", "id", true}};
  p.ordem = "nome";
  EXPECT_THROW(p.executar(), std::exception);
  std::string log = context.serviceLog();
  EXPECT_EQ(entriesStartingWith(log, "Foi encontrado um erro durante a pesquisa.\rSQL: \rErro: "), 1) << log;
}

// With setDatabase never called, the open step fails and names the missing database.
TEST_F(PesquisaBDTest, WithoutADatabaseTheOpenStepFails) {
  TPesquisaBD semBanco;
  semBanco.sql = "select 1 from rdb$database";
  EXPECT_THROW(semBanco.executar(), std::exception);
  std::string log = context.serviceLog();
  EXPECT_EQ(entries(log, "TPesquisaBD.executar() -> Erro: The query has no database"), 1) << log;
  EXPECT_EQ(entriesStartingWith(log, "Foi encontrado"), 0);  // setting a free text cannot fail
}

}  // namespace
