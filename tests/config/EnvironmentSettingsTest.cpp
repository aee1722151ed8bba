#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"

namespace {

// The record read from the given variables only.
EnvironmentSettings readFrom(const std::map<std::string, std::string>& variables) {
  return readEnvironmentSettings([&](const char* name) -> const char* {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(EnvironmentSettings, UnsetVariablesKeepTheDefaults) {
  EnvironmentSettings settings = readFrom({});
  EXPECT_EQ(settings.defaultPassword, "plumbtree");
  EXPECT_EQ(settings.unitFolder, "/etc/systemd/system/");
  EXPECT_EQ(settings.extraCaFile, "");
  EXPECT_EQ(settings.installFolders, (std::vector<std::string>{"/opt/korvato/lib/", "/usr/local/lib/korvato/"}));
  EXPECT_EQ(settings.libraryFolder, "");
  EXPECT_EQ(settings.updateUrl, "");
  EXPECT_EQ(settings.updateSha256, "");
  EXPECT_EQ(settings.httpTimeout, std::chrono::seconds(120));
  EXPECT_EQ(settings.databaseCharset, "WIN1252");
}

TEST(EnvironmentSettings, EveryVariableReachesItsField) {
  struct Case {
    const char* variable;
    const char* value;
    std::string EnvironmentSettings::*field;
    const char* expected;
  } cases[] = {
      {"ZURIVEZAZORO_DEFAULT_PASSWORD", "other", &EnvironmentSettings::defaultPassword, "other"},
      {"ZURIVEZAZORO_DEFAULT_PASSWORD", "", &EnvironmentSettings::defaultPassword, ""},
      {"ZURIVEZAZORO_UNIT_DIR", "/tmp/units", &EnvironmentSettings::unitFolder, "/tmp/units/"},
      {"ZURIVEZAZORO_UNIT_DIR", "", &EnvironmentSettings::unitFolder, "/etc/systemd/system/"},
      {"ZURIVEZAZORO_CA_FILE", "/etc/extra.pem", &EnvironmentSettings::extraCaFile, "/etc/extra.pem"},
      {"ZURIVEZAZORO_LIBRARY_DIR", "/srv/lib", &EnvironmentSettings::libraryFolder, "/srv/lib/"},
      {"ZURIVEZAZORO_LIBRARY_DIR", "", &EnvironmentSettings::libraryFolder, ""},
      {"ZURIVEZAZORO_UPDATE_URL", "http://updates.example:8080", &EnvironmentSettings::updateUrl,
       "http://updates.example:8080"},
      {"ZURIVEZAZORO_UPDATE_SHA256", "ab12", &EnvironmentSettings::updateSha256, "ab12"},
      {"ZURIVEZAZORO_DB_CHARSET", " UTF8 ", &EnvironmentSettings::databaseCharset, "UTF8"},
      {"ZURIVEZAZORO_DB_CHARSET", " ", &EnvironmentSettings::databaseCharset, "WIN1252"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readFrom({{c.variable, c.value}}).*c.field, c.expected) << c.variable << "=" << c.value;
}

TEST(EnvironmentSettings, InstallFoldersAreAColonList) {
  struct Case {
    const char* value;
    std::vector<std::string> folders;
  } cases[] = {
      {"/a:/b/", {"/a/", "/b/"}},
      {"::/a::", {"/a/"}},
      {"", {}},  // set but empty: no install folder at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(readFrom({{"ZURIVEZAZORO_INSTALL_DIRS", c.value}}).installFolders, c.folders) << c.value;
}

// A bad time limit does not stop the reading: it is kept as the reason,
// for the requests, which then fail with it (and only they).
TEST(EnvironmentSettings, HttpTimeoutIsWholeSecondsFromOne) {
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", "7"}}).httpTimeout, std::chrono::seconds(7));
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", ""}}).httpTimeout, std::chrono::seconds(120));
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", "7"}}).httpTimeoutError, "");
  for (const char* bad : {"0", "-5", "abc", "2.5", "99999999999", "7 s"}) {
    EnvironmentSettings settings;
    EXPECT_NO_THROW(settings = readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", bad}})) << bad;
    EXPECT_EQ(settings.httpTimeoutError,
              std::string("ZURIVEZAZORO_HTTP_TIMEOUT must be a whole number of seconds from 1 up, not \"") + bad + "\"");
  }
}

// One rule for blanks around a value: they are not part of it, and blanks
// only are an empty value. The password is taken exactly.
TEST(EnvironmentSettings, BlanksAroundAValueAreNotPartOfIt) {
  struct Case {
    const char* variable;
    const char* value;
    std::string EnvironmentSettings::*field;
    const char* expected;
  } cases[] = {
      {"ZURIVEZAZORO_DB_CHARSET", " UTF8 ", &EnvironmentSettings::databaseCharset, "UTF8"},
      {"ZURIVEZAZORO_DB_CHARSET", "\t", &EnvironmentSettings::databaseCharset, "WIN1252"},
      {"ZURIVEZAZORO_UNIT_DIR", " /tmp/units ", &EnvironmentSettings::unitFolder, "/tmp/units/"},
      {"ZURIVEZAZORO_UNIT_DIR", "  ", &EnvironmentSettings::unitFolder, "/etc/systemd/system/"},
      {"ZURIVEZAZORO_CA_FILE", " /etc/extra.pem\t", &EnvironmentSettings::extraCaFile, "/etc/extra.pem"},
      {"ZURIVEZAZORO_LIBRARY_DIR", " /srv/lib ", &EnvironmentSettings::libraryFolder, "/srv/lib/"},
      {"ZURIVEZAZORO_LIBRARY_DIR", " ", &EnvironmentSettings::libraryFolder, ""},
      {"ZURIVEZAZORO_UPDATE_URL", " http://u.example ", &EnvironmentSettings::updateUrl, "http://u.example"},
      {"ZURIVEZAZORO_UPDATE_SHA256", " ab12\n", &EnvironmentSettings::updateSha256, "ab12"},
      {"ZURIVEZAZORO_DEFAULT_PASSWORD", " senha com espaço ", &EnvironmentSettings::defaultPassword,
       " senha com espaço "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readFrom({{c.variable, c.value}}).*c.field, c.expected) << c.variable << "=" << c.value;
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", " 10 "}}).httpTimeout, std::chrono::seconds(10));
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", " "}}).httpTimeout, std::chrono::seconds(120));
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_INSTALL_DIRS", " /a:/b "}}).installFolders,
            (std::vector<std::string>{"/a/", "/b/"}));
}

}  // namespace
