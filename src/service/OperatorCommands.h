#pragma once
// The operator commands on the database (--check, --get, --set, --sql): each
// starts the database as the service would, writes its lines to the service
// log (echoed on stderr), and prints its result. Handlers of the command
// table (service/Commands.h); each answers the exit status: 0 done, 1 failed
// (the reason on stderr), 2 with the usage text on stderr when its
// arguments do not fit.
#include <string>

#include "service/Commands.h"

int runCheck(const CommandCall& call);
int runGet(const CommandCall& call);
int runSet(const CommandCall& call);
int runSql(const CommandCall& call);

// Prints a command's answer on the standard output and answers `exitCode`;
// an answer the standard output cannot take is the command's failure, with
// the reason (`done` says what had been done; empty: nothing).
int printAnswer(const std::string& text, const std::string& done, int exitCode = 0);
