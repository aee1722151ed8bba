#include "service/SqlCommand.h"

#include <chrono>
#include <exception>
#include <optional>
#include <ostream>

#include "platform/StandardOutput.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/ParamScanner.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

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

// The statement's distinct parameter names, in order of first appearance,
// each with its colon; empty when it has none.
std::string namedParameters(const std::string& statement) {
  std::string text;
  for (const std::string& name : fb::distinctParameterNames(statement)) text += (text.empty() ? ":" : ", :") + name;
  return text;
}

// Every row as text lines, header first, into the spool; a fetch failure
// throws.
void spoolTable(fb::Query& query, platform::OutputSpool& spool) {
  std::string line;
  for (int i = 0; i < query.fieldCount(); ++i) line += (i ? "\t" : "") + escapeField(query.fieldDefs()[i].name);
  spool.append(line + '\n');
  for (query.open(); !query.eof(); query.next()) {
    line.clear();
    for (int i = 0; i < query.fieldCount(); ++i) {
      if (i) line += '\t';
      line += escapeField(query.field(i).asText());
    }
    line += '\n';
    spool.append(line);
  }
  query.close();
}

// The statement's transaction waits for a lock another writer holds (a save
// of the service or of --set holds the settings table for a moment), at most
// kStatementLockWait seconds, instead of failing at once.
constexpr int kStatementLockWait = 20;

void waitForLocks(fb::Database& database) {
  fb::Transaction& transaction = database.defaultTransaction();
  if (transaction.inTransaction()) transaction.commit();  // only the start's reads are in it
  fb::TransactionOptions options = transaction.options();
  options.lockWait = fb::LockWait::upTo(std::chrono::seconds(kStatementLockWait));
  transaction.setOptions(options);
}

int run(fb::Database& database, const std::string& statement, const std::string& spoolFolder, std::ostream& err) {
  waitForLocks(database);
  // The text goes to the server as it is: colons inside EXECUTE BLOCK are
  // its own variables. Where the server refuses a text that has named
  // parameters, they are the reason.
  fb::Query query(database);
  query.setParamCheck(false);
  query.setSQL(statement);
  try {
    query.prepare();
  } catch (const fb::Error& e) {
    if (fb::controlsTransaction(query.statementType())) {
      err << "Refused: --sql runs every statement in a transaction of its own and commits it; COMMIT, ROLLBACK "
             "and SET TRANSACTION are not taken.\n";
      return 1;
    }
    std::string names = namedParameters(statement);
    if (!names.empty()) {
      err << "Refused: the statement has named parameters (" << names
          << ") and --sql has no values to bind to them.\n";
      return 1;
    }
    throw;
  }
  // The rows wait in an unnamed file until the commit succeeded: a result
  // of any size is shown only once it is committed, in bounded memory.
  std::optional<platform::OutputSpool> table;
  if (query.yieldsRows()) {
    table.emplace(spoolFolder);
    spoolTable(query, *table);
  } else {
    query.execute();
  }
  fb::Transaction& transaction = database.defaultTransaction();
  if (transaction.inTransaction()) transaction.commit();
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

int runSqlStatement(fb::Database& database, const std::string& statement, const std::string& spoolFolder,
                    std::ostream& err) {
  try {
    return run(database, statement, spoolFolder, err);
  } catch (const std::exception& e) {
    err << "FAILED: " << e.what() << '\n';
    return 1;
  }
}
