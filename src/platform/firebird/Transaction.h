#pragma once
// A transaction with a parameter list of text lines, each one of the usual
// names with or without the "isc_tpb_" prefix: read_committed, rec_version,
// no_rec_version, nowait, wait, concurrency, consistency, read, write,
// autocommit, no_auto_undo, ignore_limbo, restart_requests, lock_timeout=N,
// lock_read=TABLE, lock_write=TABLE, shared, protected, exclusive.
// It is started by the first query that needs it and only ends when asked:
// nothing commits by itself, and a transaction dropped while active is
// rolled back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/firebird/Client.h"

namespace fb {

class Database;

class Transaction {
 public:
  Transaction() = default;
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void setDatabase(Database* database) { database_ = database; }
  Database* database() const { return database_; }
  void setParams(std::vector<std::string> lines) { params_ = std::move(lines); }
  const std::vector<std::string>& params() const { return params_; }

  void start();  // throws fb::Error when already active or a name is unknown
  bool inTransaction() const;
  void commit();
  void rollback();

  // For the components: the active handle, started (and the database
  // opened) when there is none.
  Firebird::ITransaction* handle();

 private:
  friend class Database;
  void end(bool commit);
  void drop();  // forgets the handle of a detached attachment

  Database* database_ = nullptr;
  std::vector<std::string> params_;
  TransactionHandle handle_;
  uint64_t generation_ = 0;
};

// The parameter list `own` with its wait mode replaced by a wait for locks of
// at most `seconds` (nowait, wait and lock_timeout dropped, then wait and
// lock_timeout=seconds added).
std::vector<std::string> withLockWait(const std::vector<std::string>& own, int seconds);

// The transaction parameter block of a list of names; throws fb::Error on an
// unknown name.
std::vector<unsigned char> transactionParameterBlock(const std::vector<std::string>& lines);

}  // namespace fb
