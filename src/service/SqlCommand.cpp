#include "service/SqlCommand.h"

#include <chrono>
#include <exception>
#include <optional>
#include <ostream>
#include <vector>

#include "db/AdHocStatement.h"
#include "platform/StandardOutput.h"

std::string escapeField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// The statement's transaction waits for a lock another writer holds (a save
// of the service or of --set holds the settings table for a moment), at most
// this long, instead of failing at once.
constexpr std::chrono::seconds kStatementLockWait{20};

// Every row as text lines, header first, into the spool.
void spoolTable(AdHocStatement& statement, platform::OutputSpool& spool) {
  std::string line;
  auto write = [&](const std::vector<std::string>& values) {
    line.clear();
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) line += '\t';
      line += escapeField(values[i]);
    }
    line += '\n';
    spool.append(line);
  };
  write(statement.columnNames());
  statement.forEachRow(write);
}

std::string colonNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? ":" : ", :") + name;
  return text;
}

int run(TMyDB& db, const std::string& text, const std::string& spoolFolder, std::ostream& err) {
  std::optional<AdHocStatement> statement;
  try {
    statement.emplace(db, text, kStatementLockWait);
  } catch (const StatementControlsTransaction&) {
    err << "Refused: --sql runs every statement in a transaction of its own and commits it; COMMIT, ROLLBACK "
           "and SET TRANSACTION are not taken.\n";
    return 1;
  } catch (const StatementHasNamedParameters& e) {
    err << "Refused: the statement has named parameters (" << colonNames(e.names())
        << ") and --sql has no values to bind to them.\n";
    return 1;
  }
  // The rows wait in an unnamed file until the commit succeeded: a result
  // of any size is shown only once it is committed, in bounded memory.
  std::optional<platform::OutputSpool> table;
  if (statement->yieldsRows()) {
    table.emplace(spoolFolder);
    spoolTable(*statement, *table);
  } else {
    statement->execute();
  }
  statement->commit();
  try {
    if (table)
      table->copyToStandardOutput();
    else
      platform::writeStandardOutput("OK: statement executed and committed.\n");
  } catch (const platform::OutputLost& e) {
    err << "FAILED: the statement ran and was committed, but its output was lost (" << e.what()
        << "); only the output was lost.\n";
    return 1;
  }
  return 0;
}

}  // namespace

int runSqlStatement(TMyDB& db, const std::string& statement, const std::string& spoolFolder, std::ostream& err) {
  try {
    return run(db, statement, spoolFolder, err);
  } catch (const std::exception& e) {
    err << "FAILED: " << e.what() << '\n';
    return 1;
  }
}
