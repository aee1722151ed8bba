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
#include <string>

// Chooses the mode for the connection that config.xml in `basePath` names.
// Call before any database call and while the process has one thread. A
// folder that cannot be prepared is reported on stderr and leaves the
// default mode (the database then opens for one process at a time); a
// missing or unreadable config.xml changes nothing (the start reports it).
void chooseDatabaseEngine(const std::string& basePath);
