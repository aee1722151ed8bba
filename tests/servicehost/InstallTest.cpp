/*
 * Tests the install and uninstall switches of ServiceApplication against a temporary unit folder.
 * Each test runs the application with a list of switches while gtest captures stdout and stderr.
 * It then checks the exit code, the captured text, the unit file on disk and how many times the
 * after-install handler ran. The fixture's settings name the temporary folder, so units never
 * reach the system folder. A last test checks where unitLocation puts the unit with and without a
 * folder in the settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/FileSystem.h"
#include "platform/servicehost/ServiceApplication.h"
#include "platform/servicehost/SystemdUnit.h"
#include "support/TempDir.h"

using namespace platform::servicehost;
using testing_support::TempDir;

namespace {

// A service whose after-install handler counts its calls and throws when failAfterInstall is set,
// so the install path's error handling can be checked.
class InstallRecorder : public Service {
 public:
  void onAfterInstall() override {
    ++afterInstallCalls;
    // This message is looked for verbatim on stderr by the failure test.
    if (failAfterInstall) throw std::runtime_error("log not writable");
  }
  int afterInstallCalls = 0;
  bool failAfterInstall = false;
};

struct Outcome {
  int exitCode;
  std::string out, err;
};

class Install : public ::testing::Test {
 protected:
  Outcome run(const std::vector<std::string>& args) { return run(app, args); }
  // Both streams are captured around a single run of the given application, so one call yields
  // that run's exit code and output.
  Outcome run(ServiceApplication& application, const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = application.run(service, args);
    std::string out = testing::internal::GetCapturedStdout();
    return {code, out, testing::internal::GetCapturedStderr()};
  }
  std::string unitFile() const { return units / "KorvatoTeste.service"; }

  TempDir units;
  // The third settings field is the unit folder; without it, unitLocation picks
  // /etc/systemd/system, as the last test shows.
  ServiceApplication app{{"KorvatoTeste", "Korvato (Teste)", units.path()}};
  InstallRecorder service;
};

TEST_F(Install, WritesTheUnitAndCallsAfterInstall) {
  auto r = run({"/INSTALL"});
  EXPECT_EQ(r.exitCode, kExitSuccess);
  // The expected text comes from the same unitFileText call, fed the executable's path and the
  // owner of its folder, so this checks that install writes exactly that unit.
  EXPECT_EQ(testing_support::readBytes(unitFile()), unitFileText(app.settings(), platform::executablePath(),
                                                                  folderOwnerAccount(platform::folderOf(platform::executablePath()))));
  EXPECT_EQ(service.afterInstallCalls, 1);
  EXPECT_NE(r.out.find("installed"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST_F(Install, SilentPrintsNothingOnSuccess) {
  // Switches may use a slash or a dash, any letter case and any order.
  EXPECT_EQ(run({"-install", "/SILENT"}).out, "");
  auto r = run({"/silent", "-Uninstall"});
  EXPECT_EQ(r.exitCode, kExitSuccess);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(platform::fileExists(unitFile()));
}

TEST_F(Install, UninstallRemovesTheUnit) {
  ASSERT_EQ(run({"/install"}).exitCode, kExitSuccess);
  auto r = run({"/uninstall"});
  EXPECT_EQ(r.exitCode, kExitSuccess);
  EXPECT_NE(r.out.find("uninstalled"), std::string::npos);
  EXPECT_FALSE(platform::fileExists(unitFile()));
}

// Failures are reported on stderr even with SILENT, with a non-zero exit,
// and leave no unit behind (or the one that was there).
TEST_F(Install, FailuresAreReportedAndLeaveNothingHalfDone) {
  {
    SCOPED_TRACE("uninstall without a unit");
    auto r = run({"/uninstall", "/silent"});
    EXPECT_EQ(r.exitCode, kExitFailure);
    EXPECT_NE(r.err.find("KorvatoTeste: Service removal failed: the service is not installed"), std::string::npos);
  }
  {
    SCOPED_TRACE("install over an existing unit");
    // A foreign unit at the target path: install must refuse, keep its bytes and never reach the
    // after-install handler.
    testing_support::writeBytes(unitFile(), "other unit\n");
    auto r = run({"/install", "/silent"});
    EXPECT_EQ(r.exitCode, kExitFailure);
    EXPECT_NE(r.err.find("already installed"), std::string::npos);
    EXPECT_EQ(testing_support::readBytes(unitFile()), "other unit\n");
    EXPECT_EQ(service.afterInstallCalls, 0);
    // Removed so the next block starts with no unit present.
    std::filesystem::remove(unitFile());
  }
  {
    SCOPED_TRACE("after-install handler fails");
    // When the handler throws, the failure goes to stderr only, and no unit may be left on disk
    // afterwards.
    service.failAfterInstall = true;
    auto r = run({"/install"});
    EXPECT_EQ(r.exitCode, kExitFailure);
    EXPECT_NE(r.err.find("Service failed on after install: log not writable"), std::string::npos);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(platform::fileExists(unitFile()));
    service.failAfterInstall = false;
  }
  {
    SCOPED_TRACE("unit folder missing");
    // A separate application whose unit folder does not exist, passed to the overload of run that
    // takes an application.
    ServiceApplication elsewhere{{"KorvatoTeste", "Korvato (Teste)", units / "missing"}};
    auto r = run(elsewhere, {"/install"});
    EXPECT_EQ(r.exitCode, kExitFailure);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos);
  }
  {
    SCOPED_TRACE("install and uninstall together");
    // Both action switches at once are a usage error, with an exit code of their own, not
    // kExitFailure.
    EXPECT_EQ(run({"/install", "/uninstall"}).exitCode, kExitUsage);
  }
}

TEST(UnitLocation, FromTheSettingsElseTheSystemFolder) {
  ServiceSettings settings{"KorvatoZurivezazoro", "Korvato (Zurivezazoro)"};
  auto systemFolder = unitLocation(settings);
  EXPECT_EQ(systemFolder.filePath, "/etc/systemd/system/KorvatoZurivezazoro.service");
  settings.unitFolder = "/tmp/units";
  auto other = unitLocation(settings);
  EXPECT_EQ(other.filePath, "/tmp/units/KorvatoZurivezazoro.service");
  EXPECT_FALSE(other.useSystemctl);  // only the system folder is enabled through systemctl
}

}  // namespace
