#pragma once
// The engine mode of this program's database connections.
//
// With an empty Servidor in config.xml the database file is attached
// through the embedded engine. The service and the operator commands are
// separate processes on that one file, so embedded connections use the
// engine's shared mode from the folder "firebird/" beside the executable
// (see platform/firebird/SharedEmbeddedEngine.h). Server connections are
// left as they are. Nothing changes when the environment names a Firebird
// folder already (FIREBIRD).
//
// The engine folder holds code and configuration, so its maker is the
// owner of the program's folder: the program itself when it runs as that
// owner (it then makes and refreshes the folder at every start); root, in an
// installation whose folder is root's, through --prepare-engine (the package
// and -install run it), with the lock folder given to the service's user.
#include <optional>
#include <string>

#include "platform/AccountSwitch.h"

// The administrator's command that makes the engine folder (the package's
// maintainer scripts run it as root).
inline constexpr const char* kPrepareEngineSwitch = "--prepare-engine";

// Chooses the mode for the connection that config.xml in `basePath` names.
// Call before any database call and while the process has one thread. A
// folder that cannot be used is reported on the system report (syslog and
// stderr), with what to do, and leaves the default mode (the database then
// opens for one process at a time); a missing or unreadable config.xml
// changes nothing (the start reports it).
void chooseDatabaseEngine(const std::string& basePath);

// Makes or refreshes the engine folder in `basePath` for the service's
// account (the owner of Logs/), whether or not config.xml names an embedded
// database. Throws with the reason when it cannot.
void prepareEngineFolder(const std::string& basePath, const platform::Account& serviceAccount);

