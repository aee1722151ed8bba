/*
 * Checks how the service's global context derives its file paths from the executable's path, how
 * logging behaves with and without that context, and what loadConfigXML reports for a missing,
 * broken or debug-mode config.xml. Several tests share the process-wide `global`, so a test that
 * sets it resets it before it ends, and the test expecting no context depends on that.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ContextFixture.h"
#include "service/UGlobal.h"

using testing_support::TempDir;
using testing_support::writeBytes;

TEST(StagedPath, LinuxForm) {
  struct Case {
    const char* exe;
    const char* staged;
  } cases[] = {
      {"/opt/Korvato/Zurivezazoro.EXE", "/opt/Korvato/zurivezazoro.new"},
      {"/opt/App.exe/zurivezazoro", "/opt/App.exe/zurivezazoro.new"},
      {"/opt/x/Zuri.exe.bin", "/opt/x/zuri.new.bin"},
      {"/opt/x/ZURI", "/opt/x/zuri.new"},
  };
  // The file name is lowercased and its ".exe" (in any case) becomes ".new", keeping what follows
  // it, as in "Zuri.exe.bin" to "zuri.new.bin"; a name without ".exe" gets ".new" appended, and a
  // folder named with ".exe" is left as it is.
  for (const auto& c : cases) EXPECT_EQ(stagedPathLinux(c.exe), c.staged) << c.exe;
}

// Every path hangs off the executable's folder; the constructor creates only the temp folder, so
// writing the log fails until the Logs folder exists.
TEST(Global, DerivesPathsAndCreatesTempFolder) {
  TempDir dir;
  TGlobal context(dir / "Zurivezazoro");
  EXPECT_EQ(context.exePath, dir / "Zurivezazoro");
  EXPECT_EQ(context.newExePath, dir / "zurivezazoro.new");
  EXPECT_EQ(context.basePath, dir.path());
  EXPECT_EQ(context.tempPath, dir / "temp/");
  EXPECT_EQ(context.logPath, dir / "Logs/zurivezazoro.txt");
  EXPECT_EQ(context.configPath, dir / "config.xml");
  EXPECT_EQ(context.log->fileName, context.logPath);
  EXPECT_EQ(context.log->maxSize, 1000000);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "temp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Logs"));  // never created
}

// Holds only while no earlier test has left `global` set.
TEST(Global, WriteLogWithoutContextDoesNothing) {
  ASSERT_FALSE(global);
  EXPECT_NO_THROW(writeLog("dropped"));
  EXPECT_FALSE(isDebugMode());
}

// The missing Logs folder makes the write fail, and writeLog passes that error on instead of
// swallowing it.
TEST(Global, WriteLogLetsLogErrorsThrough) {
  TempDir dir;  // no Logs folder
  global = std::make_unique<TGlobal>(dir / "zurivezazoro");
  EXPECT_THROW(writeLog("x"), std::system_error);
  global.reset();
}

using LoadConfigTest = ContextTest;

// A missing file is logged and still counts as a successful load, with an empty configuration that
// holds no connection data.
TEST_F(LoadConfigTest, MissingFileStillLoads) {
  EXPECT_TRUE(global->loadConfigXML());
  ASSERT_TRUE(global->configXML);
  EXPECT_FALSE(global->configXML->dadosBanco);
  std::vector<std::string> expected = {"Não existe arquivo de configuração \"" + dir / "config.xml" + "\"!",
                                       "Carregando configurações XML\tOK"};
  EXPECT_EQ(messages(), expected);
}

// The unclosed root element makes parsing fail: there is no configuration, and exactly one
// message, the prefix followed by the parser's own text.
TEST_F(LoadConfigTest, ParseErrorIsLoggedAndFails) {
  writeBytes(dir / "config.xml", "<Configuracoes>");
  EXPECT_FALSE(global->loadConfigXML());
  EXPECT_FALSE(global->configXML);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].rfind("TGlobal.loadConfigXML() -> Erro: ", 0), 0u) << messages()[0];
  EXPECT_GT(messages()[0].size(), std::string("TGlobal.loadConfigXML() -> Erro: ").size());
}

// The pause is cut to 300 ms so the test runs quickly; the logged line still says 10 seconds.
TEST_F(LoadConfigTest, DebugModePausesBetweenItsLines) {
  writeBytes(dir / "config.xml", R"(<Configuracoes><Zurivezazoro modoDebug="S"/></Configuracoes>)");
  global->debugPause = std::chrono::milliseconds(300);
  EXPECT_TRUE(global->loadConfigXML());
  EXPECT_TRUE(isDebugMode());
  std::vector<std::string> expected = {"[Modo Debug ativado, pausando 10 segundos ... ]",
                                       "Carregando configurações XML\tOK"};
  EXPECT_EQ(messages(), expected);
}
