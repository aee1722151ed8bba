/*
 * Checks which log lines isErrorMessage takes for errors: lines with an error prefix or "Erro:"
 * text, plus the missing-config and cannot-start lines, against informational, empty and heading
 * lines.
 */
#include "service/LogConsole.h"

#include <gtest/gtest.h>

namespace {

// The third case has a leading blank and carriage returns, so the match does not depend on the
// start of the line.
TEST(LogConsole, ErrorMessagesAreTheErrorsOfTheLog) {
  for (const char* error :
       {"TGlobal.startDB() -> Erro: x", "TMyDB.SelectSQL() -> Erro:x", " TMyDB.run() -> Erro: x\r\rSQL: y",
        "Foi encontrado um erro durante a pesquisa.\rSQL: x\rErro: y",
        "Erro ao tentar atualizar a versão do serviço! Erro: x",
        "Não é possível iniciar o serviço. Existe algum erro com o arquivo de configurações.",
        "Não existe arquivo de configuração \"/opt/korvato/config.xml\"!"})
    EXPECT_TRUE(isErrorMessage(error)) << error;
  for (const char* information :
       {"", "[CARREGAR CONFIGURAÇÕES]", "Carregando configurações no DB\tOK", "Finalizando!",
        "Existe uma nova versão do serviço", "Serviço atualizado!", "DateFormat inválido: MM/dd/yy",
        "SERVIÇO DE AUTENTICAÇÃO DO KORVATO"})
    EXPECT_FALSE(isErrorMessage(information)) << information;
}

}  // namespace
