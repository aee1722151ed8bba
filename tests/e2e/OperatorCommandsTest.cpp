// The operator commands of the built executable against an embedded demo
// database, and --post against a loopback form server.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/DemoDatabase.h"
#include "e2e/ServiceFolder.h"
#include "support/PlainClient.h"
#include "support/TestServer.h"

using namespace e2e;

namespace {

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
  ServiceFolder folder;
};

}  // namespace

TEST_F(OperatorCommands, CheckStartsTheDatabaseWithoutBanner) {
  RunResult r = folder.run({"--check"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("OK"), std::string::npos) << r.out;
  EXPECT_TRUE(logHas("Carregando configurações no DB\tOK"));
  EXPECT_FALSE(logHas("SERVIÇO DE AUTENTICAÇÃO DO KORVATO"));
  EXPECT_FALSE(std::filesystem::exists(folder.path("updateAut.sh")));
}

TEST_F(OperatorCommands, CheckSaysWhyTheStartFailed) {
  std::filesystem::remove(folder.path("config.xml"));
  RunResult r = folder.run({"--check"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("FAILED"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Não existe arquivo de configuração"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("TGlobal.startDB() -> Erro: "), std::string::npos) << r.err;
  for (const char* cmd : {"--get", "--sql"}) EXPECT_EQ(folder.run({cmd, "X"}).exitCode, 1) << cmd;
}

TEST_F(OperatorCommands, SetThenGetPlainAndBlob) {
  struct Case {
    std::vector<std::string> set;
    std::string name, expected;
  } cases[] = {
      {{"--set", "Nova", "valor ção"}, "NOVA", "valor ção"},
      {{"--set", "nova", "outro"}, "Nova", "outro"},  // update of the same setting
      {{"--set", "Grande", "<xml>longo</xml>", "--blob"}, "grande", "<xml>longo</xml>"},
  };
  for (const auto& c : cases) {
    RunResult set = folder.run(c.set);
    EXPECT_EQ(set.exitCode, 0) << set.out << set.err;
    RunResult get = folder.run({"--get", c.name});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, c.expected + "\n");
  }
  EXPECT_EQ(folder.run({"--get", "MODELO_LAUDO"}).out, "<laudo><titulo>Resultado</titulo></laudo>\n");
  EXPECT_EQ(folder.run({"--get", "nenhum", "padrão"}).out, "padrão\n");
  EXPECT_EQ(folder.run({"--get"}).exitCode, 2);
}

TEST_F(OperatorCommands, SqlPrintsRowsAndReportsFailures) {
  RunResult r = folder.run({"--sql", "  select cbd_dsc, cbd_vlr, cbd_vlr_blb from cbd_configuracoesBD "
                                     "where cbd_dsc = 'NOME_LABORATORIO'"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "CBD_DSC\tCBD_VLR\tCBD_VLR_BLB\nNOME_LABORATORIO\tLaboratório de Demonstração\t\n");

  RunResult insert = folder.run({"--sql", "insert into cbd_configuracoesBD (cbd_dsc) values ('SEM_VALOR')"});
  EXPECT_EQ(insert.exitCode, 0) << insert.out;
  EXPECT_EQ(folder.run({"--sql", "select cbd_vlr from cbd_configuracoesBD where cbd_dsc = 'SEM_VALOR'"}).out,
            "CBD_VLR\n\n");  // null prints empty

  EXPECT_EQ(folder.run({"--sql", "update nowhere set x = 1"}).exitCode, 1);
  EXPECT_EQ(folder.run({"--sql", "select * from nowhere"}).exitCode, 1);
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
  EXPECT_NE(set.out.find("FAILED"), std::string::npos) << set.out;
  EXPECT_EQ(folder.run({"--get", "CIDADE"}).out, "São João del-Rei\n");

  RunResult select = folder.run({"--sql", "select nome from demo_textos where nome = 'Łódź'"});
  EXPECT_EQ(select.exitCode, 1);
  EXPECT_TRUE(logHas("TPesquisaBD.executar() -> Erro: The character \"?\" (U+0141) of the statement text cannot "
                     "be written in the connection character set WIN1252"));
}

TEST(OperatorCommandsHelp, PrintsUsage) {
  ServiceFolder folder;
  RunResult r = folder.run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--sql STATEMENT"), std::string::npos);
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
