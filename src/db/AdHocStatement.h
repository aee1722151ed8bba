#pragma once
// One statement given whole as text (the operator's --sql), run on the
// connection's transaction as the database prepares it.
//
// The text goes to the server unchanged: the colons of PSQL variables
// inside EXECUTE BLOCK stay the server's. The engine's statement type, not
// the first word, says whether it yields rows. The rows are handed over one
// at a time, so the caller decides where they go and memory does not grow
// with the result. The transaction waits for a lock that another writer
// holds (a save of the settings table holds the table for a moment) up to
// the time given, instead of failing at once. What is not committed when
// the statement ends is rolled back, and the transaction keeps its own
// parameters again.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/firebird/Transaction.h"

class TMyDB;
namespace platform::firebird {
class Query;
}

// The statement would start or end a transaction itself (COMMIT, ROLLBACK,
// SET TRANSACTION): the connection's transaction is the only one.
class StatementControlsTransaction : public std::runtime_error {
 public:
  StatementControlsTransaction();
};

// The statement has :named parameters, and there are no values to bind.
class StatementHasNamedParameters : public std::runtime_error {
 public:
  explicit StatementHasNamedParameters(std::vector<std::string> names);
  // The distinct names, in order of first appearance, without colons.
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

class AdHocStatement {
 public:
  // Commits what is pending on the connection's transaction (a command's
  // start reads the settings in it), gives it the lock wait and prepares
  // the text. Throws StatementControlsTransaction or
  // StatementHasNamedParameters when that is why the database refused it,
  // else the database's error.
  AdHocStatement(TMyDB& db, const std::string& text, std::chrono::seconds lockWait);
  ~AdHocStatement();
  AdHocStatement(const AdHocStatement&) = delete;
  AdHocStatement& operator=(const AdHocStatement&) = delete;

  // Whether it yields rows (SELECT, a selectable procedure, EXECUTE BLOCK
  // with SUSPEND, EXECUTE PROCEDURE with output values, INSERT ... RETURNING).
  bool yieldsRows() const;
  std::vector<std::string> columnNames() const;
  // Runs a statement that yields rows and hands each row to `take`, its
  // values as text (NULL as an empty text). A failing fetch throws.
  void forEachRow(const std::function<void(const std::vector<std::string>& values)>& take);
  // Runs a statement that yields none.
  void execute();
  void commit();

 private:
  void prepare(const std::string& text);
  // Rolls back what was not committed and gives the transaction its own
  // parameters back.
  void release() noexcept;

  TMyDB& db_;
  platform::firebird::TransactionOptions ownOptions_;  // the connection's, given back at the end
  std::unique_ptr<platform::firebird::Query> query_;
};
