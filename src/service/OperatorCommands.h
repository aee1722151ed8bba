#pragma once
// Operator commands of the executable besides running as the service
// (--check, --get, --set, --sql, --post, --help).
#include <optional>
#include <string>
#include <vector>

// True when the arguments name an operator command (--post included).
bool isOperatorCommand(const std::vector<std::string>& args);

// Runs the operator command named by the arguments (argv without argv[0]).
// Returns the exit code when the arguments name such a command, nothing when
// they do not (the caller then runs the service framework).
std::optional<int> runOperatorCommand(const std::vector<std::string>& args);
