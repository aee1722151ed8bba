#pragma once
// Operator commands of the executable besides running as the service
// (--check, --get, --set, --sql, --post, --help).
#include <optional>
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"

// True when the arguments name an operator command (--post included).
bool isOperatorCommand(const std::vector<std::string>& args);

// Runs the operator command named by the arguments (argv without argv[0]),
// with the process's settings. Returns the exit code when the arguments name
// such a command; 2 with the usage on stderr when any argument begins with
// "--" without being one (a mistyped command never starts the service);
// nothing otherwise (the caller then runs the service framework). --post is
// run by the program entry.
std::optional<int> runOperatorCommand(const std::vector<std::string>& args, const EnvironmentSettings& settings);
