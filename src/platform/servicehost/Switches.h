#pragma once
// The service executable's command-line switches: INSTALL, UNINSTALL and
// SILENT, each introduced by '/' or '-', letters in any case ("/install",
// "-Uninstall", "/SILENT"). Other arguments are not switches of the
// framework and are ignored.
#include <string>
#include <vector>

namespace platform::servicehost {

struct Switches {
  bool install = false;
  bool uninstall = false;
  bool silent = false;
};

// Reads the switches from the arguments (argv without argv[0]).
Switches parseSwitches(const std::vector<std::string>& args);

}  // namespace platform::servicehost
