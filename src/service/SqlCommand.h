#pragma once
// The operator command --sql: one statement on the service's database.
//
// The engine's statement type decides, not the statement's first word: a
// statement that yields rows prints a header line and one line per row, its
// values separated by TAB; any other statement runs. Either way the
// transaction is committed, and only then is anything printed, so a failure
// at any step (prepare, execute, a fetch, the commit) prints the database's
// message on stderr and no table. The rows wait in an unnamed temporary
// file until then, so memory does not grow with the result. Output that the
// standard output cannot take is a failure that says the statement was
// committed and only its output was lost. Refused: COMMIT, ROLLBACK and SET
// TRANSACTION (each statement runs in its own transaction, committed by the
// command) and named parameters (there are no values to bind to them). The
// text reaches the server unchanged, so the colons of PSQL variables inside
// EXECUTE BLOCK stay its own.
#include <iosfwd>
#include <string>
#include <string_view>

class TMyDB;

// Runs the statement on the connection's transaction, spooling its rows in
// `spoolFolder`; prints them on the standard output; answers the exit code
// (0 done, 1 failed or refused).
int runSqlStatement(TMyDB& db, const std::string& statement, const std::string& spoolFolder, std::ostream& err);

// A value as one field of an output line: TAB, CR, LF and backslash become
// \t, \r, \n and \\, so a row stays one line and reads back unambiguously.
std::string escapeField(std::string_view value);
