/*
 * Runs one statement given as text on the connection's own transaction. The constructor commits
 * pending work, sets a bounded lock wait and prepares the text. The caller then uses forEachRow or
 * execute, and commit. release, run by the destructor or after a failed prepare, drops the query,
 * rolls back the rest and restores the saved options.
 */
#include "db/AdHocStatement.h"

#include "db/UMyDB.h"
#include "platform/SystemReport.h"
#include "platform/firebird/ParamScanner.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

StatementControlsTransaction::StatementControlsTransaction()
    : std::runtime_error("the statement starts or ends a transaction itself") {}

StatementHasNamedParameters::StatementHasNamedParameters(std::vector<std::string> names)
    : std::runtime_error("the statement has named parameters"), names_(std::move(names)) {}


AdHocStatement::AdHocStatement(TMyDB& db, const std::string& text, std::chrono::seconds lockWait)
    : db_(db), ownOptions_(db.transaction.options()), query_(std::make_unique<platform::firebird::Query>(db.database)) {
  // Earlier work is committed here so that the rollback in release does not discard it.
  if (db_.transaction.inTransaction()) db_.transaction.commit();
  platform::firebird::TransactionOptions waiting = ownOptions_;
  // Only the lock wait changes; every other option stays the connection's.
  waiting.lockWait = platform::firebird::LockWait::upTo(lockWait);
  db_.transaction.setOptions(std::move(waiting));
  query_->setParamCheck(false);
  query_->setSQL(text);
  try {
    prepare(text);
  } catch (...) {
    // A constructor that throws runs no destructor, so without this the transaction would keep the
    // waiting options.
    release();
    throw;
  }
}

AdHocStatement::~AdHocStatement() { release(); }

void AdHocStatement::prepare(const std::string& text) {
  try {
    query_->prepare();
  } catch (const platform::firebird::Error&) {
    // Where the server refuses a text, these are the reasons that the
    // caller can name better than the server's words do.
    if (platform::firebird::controlsTransaction(query_->statementType())) throw StatementControlsTransaction();
    if (std::vector<std::string> names = platform::firebird::distinctParameterNames(text); !names.empty())
      throw StatementHasNamedParameters(std::move(names));
    throw;
  }
}

void AdHocStatement::release() noexcept {
  query_.reset();
  try {
    if (db_.transaction.inTransaction()) db_.transaction.rollback();
  } catch (const std::exception& e) {
    // Nobody is left to be told but the system report; the work ends with
    // its attachment.
    platform::reportToSystem(std::string("The statement's transaction could not be rolled back: ") + e.what());
  }
  // Restored even when the rollback failed.
  db_.transaction.setOptions(ownOptions_);
}

bool AdHocStatement::yieldsRows() const { return query_->yieldsRows(); }

std::vector<std::string> AdHocStatement::columnNames() const {
  std::vector<std::string> names;
  for (const platform::firebird::FieldDef& field : query_->fieldDefs()) names.push_back(field.name);
  return names;
}

void AdHocStatement::forEachRow(const std::function<void(const std::vector<std::string>& values)>& take) {
  // One vector serves every row, so take must copy any values it keeps; the next row overwrites
  // them.
  std::vector<std::string> values(query_->fieldCount());
  for (query_->open(); !query_->eof(); query_->next()) {
    for (int i = 0; i < query_->fieldCount(); ++i) values[i] = query_->field(i).asText();
    take(values);
  }
  // Not reached when a fetch or take throws; the query then stays open until release destroys it.
  query_->close();
}

void AdHocStatement::execute() { query_->execute(); }

void AdHocStatement::commit() {
  // Does nothing without an active transaction, so a second commit is harmless.
  if (db_.transaction.inTransaction()) db_.transaction.commit();
}
