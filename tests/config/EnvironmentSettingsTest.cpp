/*
 * Tests how readEnvironmentSettings turns variables into the settings record. The cases cover
 * defaults for unset variables, trimming of blanks, trailing slashes on folders, checked and
 * normalized database client values, colon lists of install folders and a checked HTTP time limit.
 * Every case reads through readFrom, so the process environment plays no part. A refused value is
 * kept as an error text in the record rather than raised.
 */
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
  // The lookup acts as getenv: it returns a null pointer for a variable not in the map, else the
  // map's own text, which lives as long as the map during the call.
  return readEnvironmentSettings([&](const char* name) -> const char* {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

// With no variable set, every field holds its built-in default; the extra CA file, the library
// folder and the update address and hash are empty.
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
  // The auth list default is already in the normalized ", " form that checked values take.
  EXPECT_EQ(settings.databaseClient.authClient, "Srp256, Srp, Legacy_Auth");
  EXPECT_EQ(settings.databaseClient.wireCrypt, "Enabled");
}

TEST(EnvironmentSettings, EveryVariableReachesItsField) {
  struct Case {
    const char* variable;
    const char* value;
    // A pointer to member lets one table check a different string field in each row.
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
      // One rule for blanks around a value: not part of it (the password is taken exactly).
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
  // Each row sets only its own variable, so the other fields stay at their defaults and cannot
  // affect the checked one.
  for (const Case& c : cases)
    EXPECT_EQ(readFrom({{c.variable, c.value}}).*c.field, c.expected) << c.variable << "=" << c.value;
}

// Both become lines of the Firebird client's configuration: a value is
// taken only in a form that cannot add a line of its own.
TEST(EnvironmentSettings, DatabaseClientSettingsAreCheckedAndWrittenInOneForm) {
  struct Case {
    const char* variable;
    const char* value;
    std::string DatabaseClientSettings::*field;
    const char* expected;  // null: refused
  } cases[] = {
      {"ZURIVEZAZORO_DB_AUTH_CLIENT", "Legacy_Auth", &DatabaseClientSettings::authClient, "Legacy_Auth"},
      {"ZURIVEZAZORO_DB_AUTH_CLIENT", " Srp256,Srp  Legacy_Auth ,", &DatabaseClientSettings::authClient,
       "Srp256, Srp, Legacy_Auth"},
      {"ZURIVEZAZORO_DB_AUTH_CLIENT", " ", &DatabaseClientSettings::authClient, "Srp256, Srp, Legacy_Auth"},
      {"ZURIVEZAZORO_DB_AUTH_CLIENT", ",", &DatabaseClientSettings::authClient, nullptr},
      {"ZURIVEZAZORO_DB_AUTH_CLIENT", "Srp\nWireCrypt = Disabled", &DatabaseClientSettings::authClient, nullptr},
      {"ZURIVEZAZORO_DB_AUTH_CLIENT", "Srp; Legacy_Auth", &DatabaseClientSettings::authClient, nullptr},
      {"ZURIVEZAZORO_DB_WIRE_CRYPT", "required", &DatabaseClientSettings::wireCrypt, "Required"},
      {"ZURIVEZAZORO_DB_WIRE_CRYPT", " DISABLED ", &DatabaseClientSettings::wireCrypt, "Disabled"},
      {"ZURIVEZAZORO_DB_WIRE_CRYPT", "", &DatabaseClientSettings::wireCrypt, "Enabled"},
      {"ZURIVEZAZORO_DB_WIRE_CRYPT", "Off", &DatabaseClientSettings::wireCrypt, nullptr},
      {"ZURIVEZAZORO_DB_WIRE_CRYPT", "Enabled\nAuthClient = Srp", &DatabaseClientSettings::wireCrypt, nullptr},
  };
  // Accepted values are compared in normalized form: the auth list is split at commas and blanks
  // and rejoined with ", ", and the wire crypt mode is matched regardless of case and written
  // capitalized.
  for (const Case& c : cases) {
    if (c.expected) {
      EXPECT_EQ(readFrom({{c.variable, c.value}}).databaseClient.*c.field, c.expected) << c.variable << "=" << c.value;
      continue;
    }
    // Refused as the database start's reason; the rest of the record stands.
    EnvironmentSettings settings = readFrom({{c.variable, c.value}});
    // The error text must start with the variable's name (rfind at 0 tests a prefix), so the
    // reason names what was refused.
    EXPECT_EQ(settings.databaseClientError.rfind(c.variable, 0), 0u)
        << c.variable << "=" << c.value << " accepted: " << settings.databaseClientError;
    // Each refusal touches only the refused field: wire crypt falls back to Enabled, and the auth
    // list falls back to its default.
    EXPECT_EQ(settings.databaseClient.*c.field, c.variable == std::string("ZURIVEZAZORO_DB_WIRE_CRYPT")
                                                    ? "Enabled"
                                                    : "Srp256, Srp, Legacy_Auth");
  }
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
  // Empty segments are dropped and each folder gets a trailing slash; a set but empty variable
  // yields no folders, unlike an unset one, which keeps the two defaults.
  for (const Case& c : cases)
    EXPECT_EQ(readFrom({{"ZURIVEZAZORO_INSTALL_DIRS", c.value}}).installFolders, c.folders) << c.value;
}

// A bad time limit does not stop the reading: it is kept as the reason,
// for the requests, which then fail with it (and only they).
TEST(EnvironmentSettings, HttpTimeoutIsWholeSecondsFromOne) {
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", "7"}}).httpTimeout, std::chrono::seconds(7));
  // An empty value counts as unset and leaves the 120-second default.
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", ""}}).httpTimeout, std::chrono::seconds(120));
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", "7"}}).httpTimeoutError, "");
  // Zero, a negative, a word, a fraction, an eleven-digit number and a value with a unit suffix
  // are each refused.
  for (const char* bad : {"0", "-5", "abc", "2.5", "99999999999", "7 s"}) {
    // Declared outside so the assignment can sit inside EXPECT_NO_THROW and the record can still
    // be checked afterwards.
    EnvironmentSettings settings;
    EXPECT_NO_THROW(settings = readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", bad}})) << bad;
    // The error quotes the raw value exactly as it was given.
    EXPECT_EQ(settings.httpTimeoutError,
              std::string("ZURIVEZAZORO_HTTP_TIMEOUT must be a whole number of seconds from 1 up, not \"") + bad + "\"");
  }
}

// The same rule for blanks around the values that are not texts (the texts'
// cases stand in the table above).
TEST(EnvironmentSettings, BlanksAroundAValueAreNotPartOfIt) {
  // Numbers and folder lists are trimmed like the texts; a blank-only timeout falls back to the
  // default.
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", " 10 "}}).httpTimeout, std::chrono::seconds(10));
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_HTTP_TIMEOUT", " "}}).httpTimeout, std::chrono::seconds(120));
  EXPECT_EQ(readFrom({{"ZURIVEZAZORO_INSTALL_DIRS", " /a:/b "}}).installFolders,
            (std::vector<std::string>{"/a/", "/b/"}));
}

}  // namespace
