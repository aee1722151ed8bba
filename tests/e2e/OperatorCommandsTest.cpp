// The operator commands of the built executable against an embedded demo
// database, and --post against loopback form servers: one table of cases per
// command. Every failure exits 1 (2 for usage) with the reason on stderr,
// never with a signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "e2e/DemoDatabase.h"
#include "e2e/ServiceFolder.h"
#include "support/TestCertificates.h"
#include "support/PlainClient.h"
#include "support/TestServer.h"

using namespace e2e;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OperatorCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(provideStartableConfiguration(folder));
  }
  bool logHas(const std::string& message) const {
    for (const auto& m : folder.logMessages())
      if (m == message) return true;
    return false;
  }
  // Runs a statement that must succeed.
  void sql(const std::string& statement) const {
    RunResult r = folder.run({"--sql", statement});
    ASSERT_EQ(r.exitCode, 0) << statement << "\n" << r.err;
  }
  ServiceFolder folder;
};

struct Expected {
  std::vector<std::string> args;
  int exitCode;
  std::string out;                 // the whole stdout
  std::vector<std::string> inErr;  // parts stderr must hold
};

void expectRun(const ServiceFolder& folder, const Expected& c) {
  SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
  RunResult r = folder.run(c.args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  EXPECT_EQ(r.out, c.out);
  for (const std::string& part : c.inErr) EXPECT_TRUE(contains(r.err, part)) << part << " not in:\n" << r.err;
}

TEST_F(OperatorCommands, CheckStartsTheDatabaseWithoutBanner) {
  RunResult r = folder.run({"--check"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("OK"), std::string::npos) << r.out;
  EXPECT_TRUE(logHas("Carregando configurações no DB\tOK"));
  EXPECT_FALSE(logHas("SERVIÇO DE AUTENTICAÇÃO DO KORVATO"));
  EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
  // The embedded database is used in the engine's shared mode, from the
  // folder beside the executable.
  EXPECT_TRUE(std::filesystem::exists(folder.path("firebird/firebird.conf")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path("firebird/lock")));
}

// The engine's folder is made on first use; processes that start together
// each find it whole.
TEST_F(OperatorCommands, SeveralCommandsAtOnceOnAFreshFolder) {
  ASSERT_FALSE(std::filesystem::exists(folder.path("firebird")));
  std::vector<RunResult> results(4);
  std::vector<std::thread> runs;
  for (auto& result : results) runs.emplace_back([&] { result = folder.run({"--get", "NOME_LABORATORIO"}); });
  for (auto& run : runs) run.join();
  for (const RunResult& r : results) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Laboratório de Demonstração\n");
  }
}

TEST_F(OperatorCommands, CheckSaysWhyTheStartFailed) {
  std::filesystem::remove(folder.path("config.xml"));
  RunResult r = folder.run({"--check"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("FAILED"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Não existe arquivo de configuração"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("TGlobal.startDB() -> Erro: "), std::string::npos) << r.err;
  for (const char* cmd : {"--get", "--sql"}) EXPECT_EQ(folder.run({cmd, "X"}).exitCode, 1) << cmd;
  EXPECT_EQ(folder.run({"--set", "X", "Y"}).exitCode, 1);
}

TEST_F(OperatorCommands, SqlPrintsTheRowsOfEveryStatementThatYieldsThem) {
  sql("create procedure seq (n integer) returns (i integer) as begin i = 1; "
      "while (i <= n) do begin suspend; i = i + 1; end end");
  const Expected cases[] = {
      {{"--sql", "  select cbd_dsc, cbd_vlr, cbd_vlr_blb from cbd_configuracoesBD where cbd_dsc = 'NOME_LABORATORIO'"},
       0, "CBD_DSC\tCBD_VLR\tCBD_VLR_BLB\nNOME_LABORATORIO\tLaboratório de Demonstração\t\n", {}},
      {{"--sql", "with x as (select 1 as a from rdb$database) select a from x"}, 0, "A\n1\n", {}},
      {{"--sql", "/* comentário */ select 2 as b from rdb$database"}, 0, "B\n2\n", {}},
      {{"--sql", "-- linha\nselect 3 as c from rdb$database"}, 0, "C\n3\n", {}},
      {{"--sql", "execute block returns (r integer) as begin r = 1; suspend; r = 2; suspend; end"}, 0, "R\n1\n2\n", {}},
      {{"--sql", "select i from seq(3)"}, 0, "I\n1\n2\n3\n", {}},
      {{"--sql", "insert into cbd_configuracoesBD (cbd_dsc, cbd_vlr) values ('RET', 'x') returning cbd_dsc"},
       0, "CBD_DSC\nRET\n", {}},
      {{"--sql", "select cbd_vlr from cbd_configuracoesBD where cbd_dsc = 'NADA'"}, 0, "CBD_VLR\n", {}},
      // Separators, line breaks and the backslash inside values are escaped.
      {{"--sql", "select 'a' || ascii_char(9) || 'b' || ascii_char(13) || ascii_char(10) || 'c\\d' as \"x\ty\" "
                 "from rdb$database"},
       0, "x\\ty\na\\tb\\r\\nc\\\\d\n", {}},
      // A Windows-1252 text goes through the engine's character-set module.
      {{"--sql", "select cast('ção' as varchar(10) character set win1252) as w from rdb$database"}, 0, "W\nção\n", {}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
  // The row of INSERT ... RETURNING was committed.
  EXPECT_EQ(folder.run({"--get", "RET"}).out, "x\n");
}

TEST_F(OperatorCommands, SqlRunsAndCommitsOtherStatements) {
  const std::string ok = "OK: statement executed and committed.\n";
  const Expected cases[] = {
      {{"--sql", "insert into cbd_configuracoesBD (cbd_dsc) values ('SEM_VALOR')"}, 0, ok, {}},
      {{"--sql", "select cbd_vlr from cbd_configuracoesBD where cbd_dsc = 'SEM_VALOR'"}, 0, "CBD_VLR\n\n", {}},
      {{"--sql", "update cbd_configuracoesBD set cbd_vlr = 'b' || ascii_char(10) || 'c' where cbd_dsc = 'SEM_VALOR'"},
       0, ok, {}},
      {{"--sql", "select cbd_vlr from cbd_configuracoesBD where cbd_dsc = 'SEM_VALOR'"}, 0, "CBD_VLR\nb\\nc\n", {}},
      {{"--sql", "execute block as begin delete from cbd_configuracoesBD where cbd_dsc = 'SEM_VALOR'; end"}, 0, ok, {}},
      {{"--sql", "select count(*) from cbd_configuracoesBD where cbd_dsc = 'SEM_VALOR'"}, 0, "COUNT\n0\n", {}},
      // The colons of PSQL variables are the server's own.
      {{"--sql", "execute block as declare i integer = 0; begin while (i < 2) do begin i = i + 1; "
                 "insert into cbd_configuracoesBD (cbd_dsc, cbd_vlr) values ('EB' || :i, :i); end end"},
       0, ok, {}},
      {{"--sql", "select cbd_dsc, cbd_vlr from cbd_configuracoesBD where cbd_dsc starting with 'EB' order by 1"},
       0, "CBD_DSC\tCBD_VLR\nEB1\t1\nEB2\t2\n", {}},
      {{"--sql", "create table extra (id integer)"}, 0, ok, {}},
      {{"--sql", "select count(*) from extra"}, 0, "COUNT\n0\n", {}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
}

TEST_F(OperatorCommands, SqlFailuresGiveTheDatabasesReasonAndNoTable) {
  sql("create table num (id integer, v varchar(10))");
  sql("insert into num (id, v) with recursive r (n) as (select 1 from rdb$database union all "
      "select n + 1 from r where n < 500) select n, iif(n = 500, 'abc', n) from r");
  const Expected cases[] = {
      {{"--sql", "update nao_existe set x = 1"}, 1, "", {"Table unknown", "NAO_EXISTE"}},
      {{"--sql", "select * from nowhere"}, 1, "", {"Table unknown", "NOWHERE"}},
      {{"--sql", "selec 1 from rdb$database"}, 1, "", {"Token unknown"}},
      // Failures while the rows are fetched: the first row, the 500th row.
      {{"--sql", "select 1/0 from rdb$database"}, 1, "", {"divide by zero"}},
      {{"--sql", "select id, cast(v as integer) from num order by id"}, 1, "", {"conversion error", "abc"}},
      // Statements that end or start the transaction are refused.
      {{"--sql", "commit"}, 1, "", {"Refused", "COMMIT, ROLLBACK and SET TRANSACTION"}},
      {{"--sql", "rollback"}, 1, "", {"Refused"}},
      {{"--sql", "commit retain"}, 1, "", {"Refused"}},
      {{"--sql", "rollback work retain"}, 1, "", {"Refused"}},
      {{"--sql", "set transaction read only"}, 1, "", {"Refused"}},
      // Named parameters have nothing to bind to.
      {{"--sql", "update cbd_configuracoesBD set cbd_vlr = :p where cbd_dsc = :nome or cbd_vlr = :NOME"},
       1, "", {"Refused", "(:p, :nome)"}},
      {{"--sql", "select * from cbd_configuracoesBD where cbd_dsc = :nome"}, 1, "", {"Refused", "(:nome)"}},
      {{"--sql"}, 2, "", {"Usage"}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
  // Nothing was changed by the refused update.
  EXPECT_EQ(folder.run({"--get", "NOME_LABORATORIO"}).out, "Laboratório de Demonstração\n");
}

TEST_F(OperatorCommands, GetReadsSettingsByName) {
  const Expected cases[] = {
      {{"--get", "NOME_LABORATORIO"}, 0, "Laboratório de Demonstração\n", {}},
      {{"--get", "nome_laboratorio"}, 0, "Laboratório de Demonstração\n", {}},
      {{"--get", "MODELO_LAUDO"}, 0, "<laudo><titulo>Resultado</titulo></laudo>\n", {}},
      {{"--get", "nenhum", "padrão"}, 0, "padrão\n", {}},
      {{"--get"}, 2, "", {"Usage"}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
}

// A read that fails is the command's failure with its reason, never the
// default printed as if the setting were not there.
TEST_F(OperatorCommands, GetFailsWithTheReasonWhenTheSettingCannotBeRead) {
  sql("alter table cbd_configuracoesBD drop cbd_vlr");
  const Expected cases[] = {
      {{"--get", "NOME_LABORATORIO", "padrão"}, 1, "", {"FAILED", "NOME_LABORATORIO", "cbd_vlr"}},
      {{"--get", "nenhum", "padrão"}, 0, "padrão\n", {}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
}

// --set answers OK only for a value that was committed and reads back
// through a new connection; every other outcome says why.
TEST_F(OperatorCommands, SetTellsTheTruthAboutEverySave) {
  sql("insert into cbd_configuracoesBD (cbd_dsc, cbd_vlr) values ('tema', 'claro')");
  sql("insert into cbd_configuracoesBD (cbd_dsc, cbd_vlr) values ('ação', 'a')");
  // A database rule that refuses the commit of one setting.
  sql("create exception recusado 'valor recusado no commit'");
  sql("create trigger recusa_commit on transaction commit as begin "
      "if (exists(select 1 from cbd_configuracoesBD where cbd_dsc = 'RECUSADO')) then exception recusado; end");
  struct Case {
    std::vector<std::string> set;
    int exitCode;
    std::vector<std::string> inOut, inErr;
    std::string readName, readsAs;  // --get afterwards
  } cases[] = {
      {{"--set", "Nova", "valor ção"}, 0, {"OK"}, {}, "NOVA", "valor ção"},
      {{"--set", "nova", "outro"}, 0, {"OK"}, {}, "Nova", "outro"},  // update of the same setting
      {{"--set", "Grande", "<xml>longo</xml>", "--blob"}, 0, {"OK"}, {}, "grande", "<xml>longo</xml>"},
      {{"--set", "LINHAS", "a\tb\nc\\d"}, 0, {"OK"}, {}, "linhas", "a\tb\nc\\d"},
      {{"--set", "MARCA", "Usar BLOB", "--blob"}, 0, {"OK"}, {}, "MARCA", "Usar BLOB"},
      // Names that differ from a stored one only in letter case.
      {{"--set", "TEMA", "escuro"}, 0, {"OK", "\"tema\""}, {}, "tema", "escuro"},
      // The settings table keeps Windows-1252 bytes in charset NONE columns,
      // where the database folds only ASCII letters: the writer's key does not
      // meet the stored "ação" and would add a row, which a read by name does
      // not reach (it finds "ação" first). Seen inside the transaction: rolled
      // back, and the command says why.
      {{"--set", "AÇÃO", "b"}, 1, {}, {"not saved (nothing was changed): a read by name gives \"a\""}, "ação", "a"},
      // A name Windows-1252 cannot hold is refused, and nothing is written.
      {{"--set", "ΑΛΦΑ", "b"}, 1, {}, {"not saved", "(U+0391)", "WIN1252"}, "ΑΛΦΑ", "ausente"},
      // The value is the blob marker: a read would take the blob column, so
      // it is refused before anything is written.
      {{"--set", "MARCADOR", "Usar BLOB"}, 1, {}, {"not saved", "blob marker", "--blob"}, "MARCADOR", "ausente"},
      {{"--set", "MARCA", "usar blob"}, 1, {}, {"not saved", "blob marker"}, "MARCA", "Usar BLOB"},
      // Refused by the database: too long for the column, refused at commit.
      {{"--set", "LONGO", std::string(1001, 'x')}, 1, {}, {"not saved", "truncation"}, "LONGO", "ausente"},
      {{"--set", "RECUSADO", "x"}, 1, {}, {"not saved", "valor recusado no commit"}, "RECUSADO", "ausente"},
      {{"--set", "SO_NOME"}, 2, {}, {"Usage"}, "SO_NOME", "ausente"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set[1]);
    RunResult set = folder.run(c.set);
    EXPECT_EQ(set.exitCode, c.exitCode) << set.out << set.err;
    for (const auto& part : c.inOut) EXPECT_TRUE(contains(set.out, part)) << part << " not in " << set.out;
    for (const auto& part : c.inErr) EXPECT_TRUE(contains(set.err, part)) << part << " not in " << set.err;
    RunResult get = folder.run({"--get", c.readName, "ausente"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, c.readsAs + "\n");
  }
  EXPECT_EQ(folder.run({"--get", "MODELO_LAUDO"}).out, "<laudo><titulo>Resultado</titulo></laudo>\n");
  // The refused saves left no row behind.
  EXPECT_EQ(folder.run({"--sql", "select count(*) from cbd_configuracoesBD where cbd_dsc in ('AÇÃO', 'MARCADOR')"}).out,
            "COUNT\n0\n");
}

// Texts that would reach the database as something else than the operator
// typed: the five code points Windows-1252 leaves undefined and bytes that
// are not UTF-8. Refused before anything is written, naming where; the old
// value stays.
TEST_F(OperatorCommands, TextsTheDatabaseWouldNotKeepAreRefusedBeforeWriting) {
  const std::string old = "São João del-Rei\n";
  struct Case {
    std::vector<std::string> args;
    std::string inErr;
  } cases[] = {
      {{"--set", "CIDADE", "a\xC2\x81"}, "The character U+0081 of parameter \"cbd_vlr\""},
      {{"--set", "CIDADE", "\xC2\x8D"}, "The character U+008D of parameter \"cbd_vlr\""},
      {{"--set", "CIDADE", "\xC2\x8F", "--blob"}, "The character U+008F of parameter \"cbd_vlr_blb\""},
      {{"--set", "CIDADE", "x\xC2\x90y"}, "The character U+0090 of parameter \"cbd_vlr\""},
      {{"--set", "CIDADE", "\xC2\x9D"}, "The character U+009D of parameter \"cbd_vlr\""},
      {{"--set", "CIDADE", "中"}, "The character \"中\" (U+4E2D) of parameter \"cbd_vlr\""},
      {{"--sql", "update cbd_configuracoesBD set cbd_vlr = 'a\xC2\x81' where cbd_dsc = 'CIDADE'"},
       "The character U+0081 of the statement text"},
      {{"--sql", "update cbd_configuracoesBD set cbd_vlr = '\xC2\x9D' where cbd_dsc = 'CIDADE'"},
       "The character U+009D of the statement text"},
      // Not UTF-8 at all: refused as an argument, before the database is opened.
      {{"--set", "CIDADE", "\xE9"}, "argument 3 of --set is not valid UTF-8 (byte 0xE9 at offset 0)"},
      {{"--set", "CIDADE\xE9", "x"}, "argument 2 of --set is not valid UTF-8 (byte 0xE9 at offset 6)"},
      {{"--sql", "update cbd_configuracoesBD set cbd_vlr = '\xF4\x90\x80\x80' where cbd_dsc = 'CIDADE'"},
       "argument 2 of --sql is not valid UTF-8 (byte 0xF4 at offset 42)"},
      {{"--get", "CIDADE\xFF"}, "argument 2 of --get is not valid UTF-8 (byte 0xFF at offset 6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult r = folder.run(c.args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, c.inErr)) << r.err;
    EXPECT_EQ(folder.run({"--get", "CIDADE"}).out, old);
  }
  EXPECT_EQ(testing_support::plainClientBytes(folder.path("demo.fdb"), "cbd_vlr",
                                              "cbd_configuracoesBD where cbd_dsc = 'CIDADE'"),
            "S\xE3o Jo\xE3o del-Rei");
}

// One setting the connection cannot carry (an "ł" in a Unicode settings
// table, read as Windows-1252) stops the service; the commands that can
// repair the table still work, and the load's error says which setting and
// how out.
TEST_F(OperatorCommands, AnUnreadableSettingIsNamedAndCanBeRepaired) {
  const std::string db = folder.path("demo.fdb");
  testing_support::plainClientRun(db,
      "drop table cbd_configuracoesBD;\n"
      "create table cbd_configuracoesBD (cbd_dsc varchar(100) character set utf8 not null, "
      "cbd_vlr varchar(1000) character set utf8, cbd_vlr_blb blob sub_type text character set utf8);\n"
      "commit;\n");
  const std::map<std::string, std::string> unicode = {{"ZURIVEZAZORO_DB_CHARSET", "UTF8"}};
  for (auto [name, value] : {std::pair{"CIDADE", "São Paulo"}, {"T1", "Łódź"}}) {
    RunResult set = folder.run({"--set", name, value}, unicode);
    ASSERT_EQ(set.exitCode, 0) << set.err;
  }
  const std::string named =
      "the setting \"T1\" cannot be read: it holds characters outside Windows-1252; set "
      "ZURIVEZAZORO_DB_CHARSET=UTF8";
  RunResult check = folder.run({"--check"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_TRUE(contains(check.err, named)) << check.err;
  EXPECT_EQ(folder.run({"--get", "CIDADE"}).exitCode, 1);
  // --sql goes on, and so does --set; a --set of another setting cannot be
  // read back while T1 stays unreadable: it changes nothing and says why.
  RunResult count = folder.run({"--sql", "select count(*) from cbd_configuracoesBD"});
  EXPECT_EQ(count.exitCode, 0) << count.err;
  EXPECT_EQ(count.out, "COUNT\n2\n");
  EXPECT_TRUE(contains(count.err, "--sql goes on, so that the table can be repaired")) << count.err;
  RunResult other = folder.run({"--set", "CIDADE", "Lodz"});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_TRUE(contains(other.err, "CIDADE was not saved (nothing was changed): the settings cannot be read back"))
      << other.err;
  // The repair.
  RunResult repair = folder.run({"--set", "T1", "Lodz"});
  EXPECT_EQ(repair.exitCode, 0) << repair.err;
  EXPECT_EQ(repair.out, "OK: T1 saved and read back.\n");
  EXPECT_EQ(folder.run({"--check"}).exitCode, 0);
  EXPECT_EQ(folder.run({"--get", "CIDADE"}).out, "São Paulo\n");
}

// A command's value that is missing, or that is another switch, is a usage
// error; --blob only after --set NAME VALUE; a field needs a name.
TEST(OperatorCommandsArguments, MissingValuesAreUsageErrors) {
  ServiceFolder folder;
  ASSERT_TRUE(provideStartableConfiguration(folder));
  const Expected cases[] = {
      {{"--set", "N1", "--blob"}, 2, "", {"Usage"}},
      {{"--set", "--blob", "N1", "V"}, 2, "", {"Usage"}},
      {{"--set", "N1", "V", "--blob", "--blob"}, 2, "", {"Usage"}},
      {{"--set", "N1", "V", "--bolb"}, 2, "", {"Usage"}},
      {{"--set", "N1", "--get"}, 2, "", {"Usage"}},
      {{"--get", "X", "--blob"}, 2, "", {"Usage"}},
      {{"--get", "--set"}, 2, "", {"Usage"}},
      {{"--get", "--blob"}, 2, "", {"Usage"}},
      {{"--sql", "--check"}, 2, "", {"Usage"}},
      {{"--post", "--field", "a=b"}, 2, "", {"usage"}},
      {{"--post", "http://127.0.0.1:9/", "--field", "=x"}, 2, "", {"usage"}},
      {{"--post", "http://127.0.0.1:9/", "--field"}, 2, "", {"usage"}},
      {{"--post", "http://127.0.0.1:9/", "--file", "--field", "a=b"}, 2, "", {"usage"}},
      {{"--post", "http://127.0.0.1:9/", "--encoding", "--file"}, 2, "", {"usage"}},
      // Values that only begin like a switch: a statement after a comment,
      // a value with a blank.
      {{"--sql", "-- nota\nselect 1 as um from rdb$database"}, 0, "UM\n1\n", {}},
      {{"--set", "N2", "-- não é opção"}, 0, "OK: N2 saved and read back.\n", {}},
      {{"--get", "N2", "--x y"}, 0, "-- não é opção\n", {}},
      {{"--set", "N3", "-5"}, 0, "OK: N3 saved and read back.\n", {}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
  EXPECT_EQ(folder.run({"--get", "N1", "ausente"}).out, "ausente\n");  // nothing was stored under N1
}

// Environment values: blanks around a value are not part of it (the
// password aside); a bad value stops only what uses it, and --help always
// works.
TEST(OperatorCommandsArguments, EnvironmentValuesStopOnlyWhatUsesThem) {
  ServiceFolder folder;
  ASSERT_TRUE(provideStartableConfiguration(folder));
  testing_support::TestServer server(testing_support::ServerOptions{});
  const std::map<std::string, std::string> badTimeout = {{"ZURIVEZAZORO_HTTP_TIMEOUT", "dez"}};
  const std::string reason = "ZURIVEZAZORO_HTTP_TIMEOUT must be a whole number of seconds from 1 up, not \"dez\"";
  EXPECT_EQ(folder.run({"--help"}, badTimeout).exitCode, 0);
  EXPECT_EQ(folder.run({"--check"}, badTimeout).exitCode, 0);
  EXPECT_EQ(folder.run({"--get", "CIDADE"}, badTimeout).out, "São João del-Rei\n");
  RunResult post = folder.run({"--post", server.url("/form")}, badTimeout);
  EXPECT_EQ(post.exitCode, 1);
  EXPECT_TRUE(contains(post.err, reason)) << post.err;
  EXPECT_TRUE(server.requests().empty());
  // The same blanks rule for the time limit as for the character set.
  RunResult blanks = folder.run({"--post", server.url("/form")}, {{"ZURIVEZAZORO_HTTP_TIMEOUT", " 10 "}});
  EXPECT_EQ(blanks.exitCode, 0) << blanks.err;
  RunResult charset = folder.run({"--get", "CIDADE"}, {{"ZURIVEZAZORO_DB_CHARSET", " win1252\t"}});
  EXPECT_EQ(charset.out, "São João del-Rei\n") << charset.err;
}

TEST(OperatorCommandsUsage, UnknownCommandsPrintTheUsageAndStartNothing) {
  ServiceFolder folder;
  ASSERT_TRUE(provideStartableConfiguration(folder));
  const Expected cases[] = {
      {{"--gte", "X"}, 2, "", {"Usage"}},
      {{"--chek"}, 2, "", {"Usage"}},
      {{"--"}, 2, "", {"Usage"}},
      {{"-install", "--silnet"}, 2, "", {"Usage"}},
      {{"--check", "--extra"}, 2, "", {"Usage"}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
  EXPECT_TRUE(folder.logBytes().empty());  // the service never started
  EXPECT_TRUE(std::filesystem::is_empty(folder.unitFolder()));
}

// The demo database keeps its texts as the laboratory's other programs do:
// Windows-1252 bytes, mostly in columns of charset NONE.
TEST_F(OperatorCommands, TextsOfTheOtherProgramsReadAndWrittenInTheirCodePage) {
  EXPECT_EQ(folder.run({"--get", "cidade"}).out, "São João del-Rei\n");
  RunResult names =
      folder.run({"--sql", "select nome, nome_win1252, nome_utf8, observacao from demo_textos where id = 2"});
  EXPECT_EQ(names.exitCode, 0) << names.err;
  EXPECT_EQ(names.out, "NOME\tNOME_WIN1252\tNOME_UTF8\tOBSERVACAO\n"
                       "Ângela Müller\tÂngela Müller\tÂngela Müller\tPreço do exame: € 12,50\n");

  RunResult set = folder.run({"--set", "CIDADE", "São Paulo"});
  EXPECT_EQ(set.exitCode, 0) << set.out << set.err;
  set = folder.run({"--set", "Observação", "Café € 1,00", "--blob"});
  EXPECT_EQ(set.exitCode, 0) << set.out << set.err;
  RunResult insert =
      folder.run({"--sql", "insert into demo_textos (id, nome, nome_utf8) values (3, 'Conceição', 'Ação')"});
  EXPECT_EQ(insert.exitCode, 0) << insert.out << insert.err;

  const std::string db = folder.path("demo.fdb");
  using testing_support::plainClientBytes;
  EXPECT_EQ(plainClientBytes(db, "cbd_vlr", "cbd_configuracoesBD where cbd_dsc = 'CIDADE'"), "S\xE3o Paulo");
  EXPECT_EQ(plainClientBytes(db, "cbd_vlr_blb", "cbd_configuracoesBD where cbd_dsc = 'OBSERVA\xE7\xE3O'"),
            "Caf\xE9 \x80 1,00");
  EXPECT_EQ(plainClientBytes(db, "nome", "demo_textos where id = 3"), "Concei\xE7\xE3o");
  EXPECT_EQ(plainClientBytes(db, "nome_utf8", "demo_textos where id = 3"), "Ação");
  EXPECT_EQ(folder.run({"--get", "OBSERVAÇÃO"}).out, "Café € 1,00\n");
}

TEST_F(OperatorCommands, CharacterOutsideWindows1252IsNotSaved) {
  RunResult set = folder.run({"--set", "CIDADE", "Łódź"});
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_NE(set.err.find("FAILED: CIDADE was not saved (nothing was changed): The character \"Ł\" (U+0141)"),
            std::string::npos)
      << set.err;
  EXPECT_EQ(folder.run({"--get", "CIDADE"}).out, "São João del-Rei\n");

  RunResult select = folder.run({"--sql", "select nome from demo_textos where nome = 'Łódź'"});
  EXPECT_EQ(select.exitCode, 1);
  EXPECT_NE(select.err.find("The character \"Ł\" (U+0141) of the statement text cannot be written in the "
                            "connection character set WIN1252"),
            std::string::npos)
      << select.err;
}

TEST(OperatorCommandsHelp, PrintsUsage) {
  ServiceFolder folder;
  RunResult r = folder.run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--sql STATEMENT"), std::string::npos);
  EXPECT_NE(r.out.find("\\t, \\r, \\n and \\\\"), std::string::npos) << r.out;
  EXPECT_TRUE(folder.logBytes().empty());  // no context, no log line
}

TEST(OperatorCommandsPost, PostsTheFormAndPrintsTheAnswer) {
  ServiceFolder folder;
  folder.writeFile("answer.txt", "recebido");
  testing_support::ServerOptions options;
  options.bodyFile = folder.path("answer.txt");
  testing_support::TestServer server(options);
  RunResult r = folder.run({"--post", server.url("/form"), "--field", "nome=valor"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "recebido");
  ASSERT_EQ(server.requests().size(), 1u);
  std::string raw = server.rawRequest(server.requests()[0].connection);
  EXPECT_NE(raw.find("name=\"origem\""), std::string::npos);
  EXPECT_NE(raw.find("name=\"nome\""), std::string::npos);
}

// The poster itself skips a missing file silently; the command refuses it,
// so a file named by the operator is never quietly left out.
TEST(OperatorCommandsPost, AListedFileThatIsNotThereSendsNothing) {
  ServiceFolder folder;
  testing_support::TestServer server(testing_support::ServerOptions{});
  folder.writeFile("present.xml", "<a/>");
  for (const std::string& file : {folder.path("missing.xml"), folder.path("Logs")}) {
    RunResult r = folder.run({"--post", server.url("/form"), "--file", folder.path("present.xml"), "--file", file});
    EXPECT_EQ(r.exitCode, 1) << file;
    EXPECT_NE(r.err.find("FAILED"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(OperatorCommandsPost, UndeliveredFormsExitOneWithTheTransportsReason) {
  ServiceFolder folder;
  testing_support::TestCertificates certificates;
  testing_support::TestServer untrusted(certificates.tlsServer("any"));
  testing_support::ServerOptions failing;
  failing.status = 500;
  testing_support::TestServer serverError(failing);
  testing_support::ServerOptions moved;
  moved.status = 302;
  testing_support::TestServer redirect(moved);
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing_support::unusedPort()) + "/form";
  const Expected cases[] = {
      {{"--post", refused}, 1, "", {"FAILED", "onnect"}},
      {{"--post", untrusted.url("/form")}, 1, "", {"FAILED", "SSL"}},
      {{"--post", serverError.url("/form")}, 1, "", {"FAILED", "500"}},
      {{"--post", redirect.url("/form")}, 1, "", {"FAILED", "302"}},
      {{"--post", "http://[::1"}, 1, "", {"FAILED"}},
      {{"--post", "ftp://127.0.0.1/form"}, 1, "", {"FAILED"}},
      // An error before sending: a Content-Encoding that cannot be a header.
      {{"--post", refused, "--encoding", "a\nb"}, 1, "", {"FAILED", "Content-Encoding"}},
      {{"--post"}, 2, "", {"usage"}},
  };
  for (const Expected& c : cases) expectRun(folder, c);
}

}  // namespace
