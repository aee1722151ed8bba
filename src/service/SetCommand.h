#pragma once
// The operator command --set: saves one setting through the settings
// table's writer, with the table reserved (no second row for one name).
// What can be checked before writing is checked first; inside its
// transaction the setting is then read back by name, as the service reads
// it, and only a setting that reads back as the value is committed (any
// mismatch rolls back: a failed --set changed nothing). After the commit it
// is read once more through a connection of its own (a new attachment, so
// the value is what every other process sees). Every other outcome prints
// its reason on stderr; OK goes to the standard output, and an answer that
// cannot be written there is a failure too.
#include <iosfwd>
#include <string>

class TMyDB;
class TConfigDB;

// Answers the exit code (0 saved and read back, 1 otherwise).
int runSetCommand(TMyDB& db, TConfigDB& settings, const std::string& name, const std::string& value, bool blob,
                  std::ostream& err);
