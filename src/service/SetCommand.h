#pragma once
// The operator command --set: saves one setting through the settings
// table's writer and reports success only when the write was committed and
// the setting reads back as the value through a connection of its own (a
// new attachment, so the value is what every other process sees). Any other
// outcome prints its reason on stderr: the database's message, or what the
// committed setting reads back as.
#include <iosfwd>
#include <string>

class TMyDB;
class TConfigDB;

// Answers the exit code (0 saved and read back, 1 otherwise).
int runSetCommand(TMyDB& db, TConfigDB& settings, const std::string& name, const std::string& value, bool blob,
                  std::ostream& out, std::ostream& err);
