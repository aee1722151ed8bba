/*
 * Checks the systemd unit text produced for the service: its exact content for a path that needs
 * quoting and escaping, the paths it refuses with InstallError, and, where systemd-analyze exists,
 * that systemd itself accepts the unit.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/servicefw/SystemdUnit.h"
#include "support/TempDir.h"

using namespace servicefw;

namespace {

// Service name and display name; the name reappears as SyslogIdentifier and the display name as
// Description.
const ServiceSettings kSettings{"KorvatoZurivezazoro", "Korvato (Zurivezazoro)"};

// Each "%" is doubled to keep systemd from reading it as a specifier; ExecStart is quoted because
// of the blank, while WorkingDirectory is written unquoted and ends with a slash.
TEST(UnitFile, ContentForAPathWithBlanksAndPercent) {
  EXPECT_EQ(unitFileText(kSettings, "/opt/Korvato Lab/100%/zurivezazoro"),
            "[Unit]\n"
            "Description=Korvato (Zurivezazoro)\n"
            "Wants=network-online.target\n"
            "After=network-online.target\n"
            "\n"
            "[Service]\n"
            "Type=notify\n"
            "ExecStart=\"/opt/Korvato Lab/100%%/zurivezazoro\"\n"
            "WorkingDirectory=/opt/Korvato Lab/100%%/\n"
            "KillMode=process\n"
            "TimeoutStartSec=120\n"
            "SyslogIdentifier=KorvatoZurivezazoro\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
}

// Refused: quotes, a backslash, "$", tabs and newlines, along with any byte sequence that is not
// valid UTF-8.
TEST(UnitFile, RefusesPathsAUnitCannotHold) {
  for (const std::string path : {"/opt/a\"b/svc", "/opt/a'b/svc", "/opt/a\\b/svc", "/opt/$HOME/svc", "/opt/a\nb/svc",
                                 "/opt/a\tb/svc",
                                 // not UTF-8: Latin-1, an overlong '/', a UTF-16 surrogate, a cut sequence
                                 "/opt/Laborat\xF3rio/svc", "/opt/\xC0\xAF/svc", "/opt/\xED\xA0\x80/svc", "/opt/a\xC3"})
    EXPECT_THROW(unitFileText(kSettings, path), InstallError) << path;
}

// The unit as systemd itself reads it (systemd-analyze needs no running
// systemd for this).
TEST(UnitFile, SystemdAcceptsTheUnit) {
  // Skipped rather than failed on machines without systemd-analyze.
  if (!std::filesystem::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "systemd-analyze not installed";
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "Pasta do Serviço 50%");
  std::string exe = dir / "Pasta do Serviço 50%/zurivezazoro";
  // A real executable is copied in so that verify finds the ExecStart program present and
  // runnable.
  std::filesystem::copy_file("/bin/true", exe);
  std::string unit = dir / "KorvatoZurivezazoro.service";
  testing_support::writeBytes(unit, unitFileText(kSettings, exe));
  // The timeout bounds the run at 60 seconds; only a zero exit status passes.
  EXPECT_EQ(testing_support::runShell("timeout 60 systemd-analyze verify '" + unit + "' 2>&1"), 0);
}

}  // namespace
