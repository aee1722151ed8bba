#pragma once
// The locale's date, time and number conventions, read from the process
// environment (LC_ALL / LC_TIME / LC_NUMERIC / LANG) the way the C library
// resolves them, and presented in the Windows form the system works with.
#include <string>

namespace platform {

struct RegionalSettings {
  std::string shortDateFormat;  // Windows form, e.g. "dd/MM/yyyy"
  // One whole character each, in UTF-8 like every text of the program.
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  char decimalSeparator = '.';
};

// Settings of the process environment's locale. Read once and kept; call
// reloadRegionalSettings() after changing the environment (tests do).
const RegionalSettings& regionalSettings();
void reloadRegionalSettings();

// Settings of a named locale ("pt_BR.UTF-8", "C", ...); throws
// std::runtime_error when the locale is not installed.
RegionalSettings regionalSettingsOf(const std::string& localeName);

// Translates a strftime date pattern to the Windows form:
// "%d/%m/%Y" -> "dd/MM/yyyy", "%m/%d/%y" -> "MM/dd/yy".
std::string windowsDateFormat(const std::string& strftimePattern);

}  // namespace platform
