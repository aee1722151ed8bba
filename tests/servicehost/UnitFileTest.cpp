#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/servicehost/SystemdUnit.h"
#include "platform/servicehost/UnitTemplate.h"
#include "support/TempDir.h"

using namespace platform::servicehost;

namespace {

ServiceSettings serviceSettings() {
  ServiceSettings settings;
  settings.name = "KorvatoZurivezazoro";
  settings.displayName = "Korvato (Zurivezazoro)";
  settings.accountFolder = "Logs";
  settings.rootStartStep = "--confirm-update";
  settings.rootStopStep = "--apply-update";
  settings.rootStepProgram = "zurivezazoro-update";
  return settings;
}
const ServiceSettings kSettings = serviceSettings();

bool hasLine(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

// Every place the folder reaches: quoted where the setting takes a list,
// '%' doubled everywhere (systemd specifiers).
TEST(UnitFile, FolderWithBlanksAndPercentReachesEverySetting) {
  std::string text = unitFileText(kSettings, "/opt/Korvato Lab/100%/zurivezazoro");
  for (const std::string line : {"Description=Korvato (Zurivezazoro)", "Type=notify",
                                 "ExecStart=\"/opt/Korvato Lab/100%%/zurivezazoro\"",
                                 "WorkingDirectory=/opt/Korvato Lab/100%%/",
                                 "Environment=\"FIREBIRD_LOCK=/opt/Korvato Lab/100%%/temp/firebird\"",
                                 "ReadWritePaths=\"/opt/Korvato Lab/100%%/\"", "ProtectSystem=strict",
                                 "ProtectHome=yes", "KillMode=process", "Restart=on-failure",
                                 "SyslogIdentifier=KorvatoZurivezazoro", "WantedBy=multi-user.target"})
    EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
  EXPECT_EQ(text.find("User="), std::string::npos) << "without an account the unit runs as root";
  EXPECT_EQ(text.find("ExecStopPost="), std::string::npos) << "without a root stop step the service updates itself";
  EXPECT_TRUE(hasLine(text, "SystemCallFilter=@system-service")) << text;
}

TEST(UnitFile, AccountAndHomeFolders) {
  std::string text = unitFileText(kSettings, "/home/lab/korvato/zurivezazoro", UnitAccount{"lab", "users"});
  EXPECT_TRUE(hasLine(text, "User=lab")) << text;
  EXPECT_TRUE(hasLine(text, "Group=users")) << text;
  // A service folder under /home must stay visible to the service.
  EXPECT_TRUE(hasLine(text, "ProtectHome=read-only")) << text;
}

TEST(UnitFile, RefusesPathsAUnitCannotHold) {
  for (const std::string path : {"/opt/a\"b/svc", "/opt/a'b/svc", "/opt/a\\b/svc", "/opt/$HOME/svc", "/opt/a\nb/svc",
                                 "/opt/a\tb/svc", "svc",
                                 // not UTF-8: Latin-1, an overlong '/', a UTF-16 surrogate, a cut sequence
                                 "/opt/Laborat\xF3rio/svc", "/opt/\xC0\xAF/svc", "/opt/\xED\xA0\x80/svc", "/opt/a\xC3"})
    EXPECT_THROW(unitFileText(kSettings, path), InstallError) << path;
  EXPECT_THROW(unitFileText(kSettings, "/opt/k/svc", UnitAccount{"a\nb", "g"}), InstallError);
}

TEST(UnitTemplate, OnePassAndNoPlaceholderLeftUnfilled) {
  EXPECT_EQ(fillUnitTemplate("A=@X@ B=@Y@ C=@c-d ~@e @\n", {{"X", "@Y@"}, {"Y", "2"}}), "A=@Y@ B=2 C=@c-d ~@e @\n");
  EXPECT_THROW(fillUnitTemplate("A=@X@ B=@Z@\n", {{"X", "1"}}), std::logic_error);
}

// The package's unit (made by CMake from the same template) is exactly the
// unit `-install` writes for /opt/korvato run by the package's user.
TEST(UnitFile, PackagedUnitIsTheInstalledOne) {
  std::string packaged = testing_support::readBytes(testing_support::buildPath("packaging/KorvatoZurivezazoro.service"));
  EXPECT_EQ(packaged, unitFileText(kSettings, "/opt/korvato/zurivezazoro", UnitAccount{"korvato", "korvato"}, true));
  EXPECT_TRUE(hasLine(packaged, "ExecStopPost=+\"/opt/korvato/zurivezazoro-update\" --apply-update \"/opt/korvato/zurivezazoro\""))
      << packaged;
  EXPECT_TRUE(
      hasLine(packaged, "ExecStartPost=+\"/opt/korvato/zurivezazoro-update\" --confirm-update \"/opt/korvato/zurivezazoro\""))
      << packaged;
}

// The unit as systemd itself reads it (systemd-analyze needs no running
// systemd for this), and its exposure by systemd's own rating: at most 2.0
// ("--threshold" counts in tenths).
TEST(UnitFile, SystemdAcceptsAndRatesTheUnit) {
  // The dependency script installs systemd: its absence is a broken set-up.
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/systemd-analyze")) << "systemd-analyze not installed";
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "Pasta do Serviço 50%");
  std::string exe = dir / "Pasta do Serviço 50%/zurivezazoro";
  std::filesystem::copy_file("/bin/true", exe);
  std::filesystem::copy_file("/bin/true", dir / "Pasta do Serviço 50%/zurivezazoro-update");
  for (auto account : {std::optional<UnitAccount>{}, std::optional<UnitAccount>{UnitAccount{"nobody", "nogroup"}}}) {
    std::string unit = dir / "KorvatoZurivezazoro.service";
    testing_support::writeBytes(unit, unitFileText(kSettings, exe, account, account.has_value()));
    EXPECT_EQ(testing_support::runShell("timeout 60 systemd-analyze verify '" + unit + "' 2>&1"), 0);
    EXPECT_EQ(testing_support::runShell("timeout 60 systemd-analyze security --offline=yes --threshold=20 '" + unit +
                                        "' >/dev/null"),
              0)
        << (account ? "with" : "without") << " an account";
  }
}

}  // namespace
