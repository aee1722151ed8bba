// Install and uninstall runs into the folder's own unit folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/ServiceFolder.h"

using namespace e2e;

namespace {

TEST(ServiceInstall, InstallThenUninstall) {
  ServiceFolder folder("Korvato Laboratório");
  const std::string unit = folder.unitFolder() + "KorvatoZurivezazoro.service";

  auto install = folder.run({"/INSTALL"});
  EXPECT_EQ(install.exitCode, 0) << install.err;
  EXPECT_NE(install.out.find("installed successfully"), std::string::npos);
  std::string text = testing_support::readBytes(unit);
  EXPECT_NE(text.find("\nExecStart=\"" + folder.exe() + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nDescription=Korvato (Zurivezazoro)\n"), std::string::npos) << text;
  auto messages = folder.logMessages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "** SERVIÇO INSTALADO COM SUCESSO!");
  EXPECT_EQ(messages[1], std::string(60, '-') + " ");

  auto uninstall = folder.run({"-uninstall", "-silent"});
  EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
  EXPECT_EQ(uninstall.out, "");
  EXPECT_FALSE(std::filesystem::exists(unit));
  EXPECT_EQ(folder.logMessages().front(), std::string(60, '-') + " ");  // the banner, nothing more
}

TEST(ServiceInstall, FailuresGoToStderrEvenWhenSilent) {
  ServiceFolder folder;
  auto uninstall = folder.run({"/uninstall", "/silent"});
  EXPECT_NE(uninstall.exitCode, 0);
  EXPECT_NE(uninstall.err.find("KorvatoZurivezazoro: Service removal failed"), std::string::npos);

  ASSERT_EQ(folder.run({"/install", "/silent"}).exitCode, 0);
  auto again = folder.run({"/install", "/silent"});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("already installed"), std::string::npos) << again.err;
  EXPECT_NE(folder.logMessages().front(), "** SERVIÇO INSTALADO COM SUCESSO!");
}

// The success line cannot be written: the work is done all the same (exit
// status 0), and the system report gives the line and why it was lost.
TEST(ServiceInstall, SuccessLineLostOnStdoutIsReportedNotAFailure) {
  ServiceFolder folder;
  const std::string unit = folder.unitFolder() + "KorvatoZurivezazoro.service";
  const struct {
    const char* command;
    const char* done;
    bool unitThere;
  } cases[] = {{"/install", "installed", true}, {"/uninstall", "uninstalled", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    RunResult r = folder.runTo("/dev/full", {c.command});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::filesystem::exists(unit), c.unitThere);
    EXPECT_NE(r.err.find("KorvatoZurivezazoro: Service KorvatoZurivezazoro " + std::string(c.done) + " successfully ("),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; the line was lost on the standard output (the standard output cannot be written: "
                         "No space left on device)"),
              std::string::npos) << r.err;
  }
}

// systemd would refuse the unit of an executable whose path is not UTF-8:
// the install says so and fails instead of reporting success.
TEST(ServiceInstall, RefusesAnExecutablePathThatIsNotUtf8) {
  ServiceFolder folder("Laborat\xF3rio");  // Latin-1 "ó"
  auto install = folder.run({"-install"});
  EXPECT_NE(install.exitCode, 0);
  EXPECT_NE(install.err.find("not valid UTF-8"), std::string::npos) << install.err;
  EXPECT_EQ(install.out.find("successfully"), std::string::npos) << install.out;
  EXPECT_FALSE(std::filesystem::exists(folder.unitFolder() + "KorvatoZurivezazoro.service"));
}

}  // namespace
