#pragma once
// Every command of the executable in one table (Commands.cpp): its name, its
// usage, what the program entry does before it, and its handler. The program
// entry (main.cpp) finds the row of its arguments and runs it; the usage
// text (--help, and on stderr after a wrong command) is made from the rows.
#include <string>
#include <string_view>
#include <vector>

#include "config/EnvironmentSettings.h"

struct Command;

// What a handler gets.
struct CommandCall {
  const Command& command;                // its row
  const std::vector<std::string>& args;  // argv without argv[0]: args[0] names the command
  const EnvironmentSettings& settings;   // the defaults for a command that stands alone
  const std::string& exePath;
  const std::string& basePath;           // the executable's folder, with its '/'
};

// Whose work a command does when root starts it (after the footing check).
enum class Account {
  Service,  // the owner of Logs/: root becomes that user before anything touches the database or the logs
  Caller,   // root: the unit's (un)installation and the steps on root's own files
};

struct Command {
  // The first argument ("--check"); -install and -uninstall are found anywhere.
  std::string_view name = {};
  // Name and arguments, as a misuse shows them; empty: not in the usage text.
  std::string_view usage = {};
  // The usage text's left column when it is not `usage`.
  std::string_view listedAs = {};
  // The usage text's right column, its lines separated by '\n'.
  std::string_view help = {};
  // Needs neither the environment nor libcurl: runs right after the footing check.
  bool standsAlone = false;
  Account account = Account::Service;
  // Runs with the signal mask the process started with (Ctrl-C ends it);
  // otherwise the control signals stay blocked for the framework's signal thread.
  bool defaultSignals = false;
  int (*run)(const CommandCall& call) = nullptr;
};

// The row of the arguments: the command that args[0] names; else -install or
// -uninstall when the arguments hold that switch (the service framework reads
// it anywhere, introduced by '-' or '/', in any letter case); else the
// service run.
const Command& commandFor(const std::vector<std::string>& args);

// The usage text, made from the table.
std::string usageText();
// The usage text on stderr; answers the usage exit status (2).
int printUsage();
// "Usage: zurivezazoro " and the row's usage, to the system report; answers 2.
int reportUsage(const Command& command);
