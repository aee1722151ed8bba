// The service log's lines on stderr: for the journal with the sd-daemon
// priority prefix and no timestamp, on a terminal with the timestamp,
// elsewhere not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "e2e/ServiceFolder.h"

using namespace e2e;

namespace {

// "device:inode" of a file, as systemd writes JOURNAL_STREAM.
std::string journalStreamOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Without config.xml the start fails: information and error lines both.
TEST(Journal, LinesWithPriorityInUtf8WithoutTimestamp) {
  ServiceFolder folder;
  testing_support::writeBytes(folder.errPath(), "");  // the journal's stream: the file stderr goes to
  // Started, not run: a run gives its output a file of its own, whose
  // device and inode are not known before it starts.
  RunResult r;
  r.exitCode = folder.start({}, {{"JOURNAL_STREAM", journalStreamOf(folder.errPath())}})->waitExit(kTimeout).value_or(-1);
  r.err = folder.err();
  EXPECT_NE(r.exitCode, 0);
  for (const std::string& line : std::vector<std::string>{"<6>SERVIÇO DE AUTENTICAÇÃO DO KORVATO\n", "<6>\n<6>[CARREGAR CONFIGURAÇÕES]\n",
        "<3>Não existe arquivo de configuração \"" + folder.path("config.xml") + "\"!\n",
        "<3>TGlobal.startDB() -> Erro: ",
        "<3>Não é possível iniciar o serviço. Existe algum erro com a conexão com o banco de dados.\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n---\n" << r.err;
  EXPECT_FALSE(std::regex_search(r.err, std::regex("\\d\\d/\\d\\d/\\d{4}"))) << r.err;
  // The file log keeps its own form: Windows-1252 with timestamps.
  EXPECT_NE(folder.logBytes().find("\tSERVI\xC7O DE AUTENTICA\xC7\xC3O DO KORVATO\r\n"), std::string::npos);
}

TEST(Journal, NothingOnAnotherStderr) {
  ServiceFolder folder;
  RunResult r = folder.run({}, {{"JOURNAL_STREAM", "1:1"}});  // not stderr's file
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.err.find("CARREGAR"), std::string::npos) << r.err;
}

// A terminal (a pseudo-terminal from script(1)) sees the lines with the timestamp.
TEST(Journal, TerminalLinesCarryTheTimestamp) {
  ServiceFolder folder;
  std::string transcript = folder.path("terminal.txt");
  int status = testing_support::runShell("cd '" + folder.path() + "' && env -u NOTIFY_SOCKET -u JOURNAL_STREAM LC_ALL=C.UTF-8 timeout 30 script -qec ./zurivezazoro /dev/null >'" +
                                         transcript + "' 2>&1 </dev/null");
  EXPECT_NE(status, 0);
  std::string text = testing_support::readBytes(transcript);
  EXPECT_TRUE(std::regex_search(text, std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\t\\[CARREGAR CONFIGURAÇÕES\\]\r?\n")))
      << text;
  EXPECT_EQ(text.find("<6>"), std::string::npos) << text;
}

}  // namespace
