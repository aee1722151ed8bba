#pragma once
// Every setting the process takes from its environment, in one record. The
// program entry reads it once at start (readEnvironmentSettings) and hands it
// down: the context keeps it, and each part receives the values it uses.
// A default-constructed record holds the defaults.
//
// To add a setting: a field with its default here, one line in
// readEnvironmentSettings, a row in the README's table of settings, a case in
// tests/config/EnvironmentSettingsTest.cpp.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/http/DefaultTimeout.h"
#include "platform/servicehost/ServiceSettings.h"

// Connection character set of the laboratory's database unless set.
inline constexpr const char* kDefaultDatabaseCharset = "WIN1252";

// How a connection to a Firebird server logs in and encrypts its traffic,
// unless set: every authentication method a laboratory's server may take,
// strongest first, and wire encryption whenever the server offers it.
struct DatabaseClientSettings {
  std::string authClient = "Srp256, Srp, Legacy_Auth";
  std::string wireCrypt = "Enabled";
};

struct EnvironmentSettings {
  // ZURIVEZAZORO_DEFAULT_PASSWORD: the database password when config.xml
  // names none (set but empty: an empty password). Default: the value fixed
  // when the project was configured (CMake ZURIVEZAZORO_DEFAULT_DB_PASSWORD).
  std::string defaultPassword = builtInDefaultPassword();

  // ZURIVEZAZORO_UNIT_DIR: the folder that receives the systemd unit at
  // install (set but empty: the default).
  std::string unitFolder = platform::servicehost::kDefaultUnitFolder;

  // ZURIVEZAZORO_CA_FILE: PEM file of CA certificates trusted for HTTPS
  // beside the system's. Default: none.
  std::string extraCaFile;

  // ZURIVEZAZORO_INSTALL_DIRS: the product's install folders, colon-separated,
  // in the order the TLS library provisioning tries them (set but empty:
  // none). Each ends with '/'.
  std::vector<std::string> installFolders = {"/opt/korvato/lib/", "/usr/local/lib/korvato/"};

  // ZURIVEZAZORO_LIBRARY_DIR: the folder that stands for the executable's
  // folder in the provisioning (it receives the libraries and the archive).
  // Empty (the default): the executable's folder. Ends with '/' when set.
  std::string libraryFolder;

  // ZURIVEZAZORO_UPDATE_URL: address of the update server; empty (the
  // default): nothing is downloaded.
  std::string updateUrl;

  // ZURIVEZAZORO_UPDATE_SHA256: SHA-256 (hex) the downloaded archive must
  // have; empty (the default): no archive is accepted.
  std::string updateSha256;

  // ZURIVEZAZORO_HTTP_TIMEOUT: overall time limit of one HTTP request (TLS
  // probes, posts, the archive download), in whole seconds from 1 up.
  std::chrono::seconds httpTimeout = platform::http::kDefaultTotalTimeout;
  // Why the value set for ZURIVEZAZORO_HTTP_TIMEOUT cannot be taken; empty
  // when it can. A bad value stops only what uses it: every request then
  // fails with this reason, and the rest of the program runs.
  std::string httpTimeoutError;

  // ZURIVEZAZORO_DB_CHARSET: the database connection's character set,
  // WIN1252 (the code page of the laboratory's other programs, whose texts
  // share the database) or UTF8 for a Unicode database (set but blank: the
  // default).
  std::string databaseCharset = kDefaultDatabaseCharset;

  // ZURIVEZAZORO_DB_AUTH_CLIENT: the authentication methods a connection to
  // a Firebird server offers, in order (names separated by commas), and
  // ZURIVEZAZORO_DB_WIRE_CRYPT: its wire encryption, Disabled, Enabled or
  // Required (set but blank: the default). They take the place of the
  // machine's firebird.conf for the service's server connections only.
  DatabaseClientSettings databaseClient;
  // Why a value set for either cannot be taken; empty when both can. The
  // database start then fails with this reason.
  std::string databaseClientError;

  static std::string builtInDefaultPassword();
};

// Looks a variable up: its value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The record from the process environment; variables that are not set keep
// their defaults. Blanks around a value are dropped (the password excepted,
// which is taken exactly). Never throws: a value that cannot be taken is
// kept as the reason beside its setting (httpTimeoutError,
// databaseClientError), for the parts that use it.
EnvironmentSettings readEnvironmentSettings();
// The same from `lookup` in place of the environment.
EnvironmentSettings readEnvironmentSettings(const EnvironmentLookup& lookup);
