#pragma once
// A transaction of one database, with typed options. It is started by the
// first query that needs it and only ends when asked: nothing commits by
// itself, and a transaction dropped while active is rolled back.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/firebird/Client.h"

namespace platform::firebird {

class Database;

// How a transaction meets a row or table another transaction has locked.
class LockWait {
 public:
  // Fails at once with a lock conflict (nowait).
  static LockWait none() { return LockWait(false, std::nullopt); }
  // Waits for the other transaction to end, at most `limit` (whole seconds,
  // at least one), then fails with a lock time-out.
  static LockWait upTo(std::chrono::seconds limit);
  bool waits() const { return waits_; }
  // The longest wait; none when the transaction does not wait.
  std::optional<std::chrono::seconds> limit() const { return limit_; }
  bool operator==(const LockWait&) const = default;

 private:
  LockWait(bool waits, std::optional<std::chrono::seconds> limit) : waits_(waits), limit_(limit) {}
  bool waits_;
  std::optional<std::chrono::seconds> limit_;
};

// Read committed, always: every statement sees what other transactions
// committed before it ran. The defaults are the connection's own:
// record versions, no wait.
struct TransactionOptions {
  // Whether a read of a row that another transaction changed and has not
  // committed yet reads its last committed version (true), or meets the
  // other transaction's lock (false: it waits as lockWait says, and then
  // sees what that transaction committed).
  bool recordVersion = true;
  LockWait lockWait = LockWait::none();
  // Tables reserved for protected write when the transaction starts: other
  // transactions may read them, and no other may write them until this one
  // ends. Names as stored (unquoted names in capitals).
  std::vector<std::string> reservedForWriting;
  bool operator==(const TransactionOptions&) const = default;
};

// The transaction parameter block of the options.
std::vector<unsigned char> transactionParameterBlock(const TransactionOptions& options);

class Transaction {
 public:
  explicit Transaction(Database& database, TransactionOptions options = {});
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Database& database() const { return database_; }
  const TransactionOptions& options() const { return options_; }
  // Options of the next start; the active transaction keeps its own.
  void setOptions(TransactionOptions options) { options_ = std::move(options); }

  void start();  // throws platform::firebird::Error when already active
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

  Database& database_;
  TransactionOptions options_;
  TransactionHandle handle_;
  uint64_t generation_ = 0;
};

}  // namespace platform::firebird
