#pragma once
// The run of the service framework: the service itself (no command, in the
// foreground or under systemd) and the unit's -install and -uninstall, which
// the framework reads from the arguments. An argument that begins with "--"
// without naming a command prints the usage instead: a mistyped command never
// starts the service. After a run of the service, a staged executable
// replaces this one (an install or uninstall run never applies one).
#include "service/Commands.h"

int runService(const CommandCall& call);
