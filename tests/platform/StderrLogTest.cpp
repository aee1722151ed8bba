/*
 * Checks that a message is split into lines at CR, LF or CRLF. Each line goes to the journal
 * behind a priority prefix, <6> for Info and <3> for Error, and plainly to a terminal.
 */
#include "platform/StderrLog.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(StderrLog, EveryLineOfAMessageCarriesThePrefix) {
  struct Case {
    std::string text, journal, terminal;
  } cases[] = {
      {"", "<6>\n", "\n"},
      {"Carregando configurações XML\tOK", "<6>Carregando configurações XML\tOK\n", "Carregando configurações XML\tOK\n"},
      // The search error separates its parts with CR; run's error has CR CR.
      {"Foi encontrado um erro.\rSQL: x\rErro: y", "<6>Foi encontrado um erro.\n<6>SQL: x\n<6>Erro: y\n",
       "Foi encontrado um erro.\nSQL: x\nErro: y\n"},
      {"a\r\n\r\nb\n", "<6>a\n<6>\n<6>b\n", "a\n\nb\n"},
  };
  // An empty text still yields one empty line, and CR CR or CRLF CRLF gives an empty line between.
  for (const auto& c : cases) {
    EXPECT_EQ(journalLines(c.text, LogPriority::Info), c.journal) << c.text;
    EXPECT_EQ(terminalLines(c.text), c.terminal) << c.text;
  }
  EXPECT_EQ(journalLines("x", LogPriority::Error), "<3>x\n");
}

}  // namespace
