#pragma once
// The settings table has no unique key, and its writer probes for a row
// before it inserts one: two writers of one new name at once would both
// find none and both insert. While a SettingsTableReservation lives, the
// connection's transaction holds the table reserved for writing
// (protected): every writer of the program, in any process, waits for its
// turn (at most kSettingsLockTimeoutSeconds), and its probe then sees what
// the one before it committed.
//
// A reservation is taken when a transaction starts, so work pending on the
// connection's transaction is committed first (the writer's commit would
// have committed it too). The guard ends with a rollback of whatever was not
// committed, and the transaction keeps its own options again.
#include <cstdint>
#include <string>

#include "platform/firebird/Transaction.h"

inline constexpr int kSettingsLockTimeoutSeconds = 20;

// A reserving transaction gets its number when it starts waiting for the
// table; when the writer before it commits in the meantime, the engine may
// take that writer's rows for a concurrent update and refuse the write with
// an update conflict, although nothing writes beside it any more. Such a
// write is tried again in a new transaction, at most this many times in all.
inline constexpr int kSettingsWriteAttempts = 3;
// Whether a writer's failure (its database codes) is such an update conflict.
bool isUpdateConflict(const std::vector<intptr_t>& databaseCodes);

class SettingsTableReservation {
 public:
  // Starts the reserving transaction; throws platform::firebird::Error when the table
  // cannot be reserved in time (the database's message says why).
  explicit SettingsTableReservation(platform::firebird::Transaction& transaction);
  ~SettingsTableReservation();
  SettingsTableReservation(const SettingsTableReservation&) = delete;
  SettingsTableReservation& operator=(const SettingsTableReservation&) = delete;

  // The transaction options that reserve the table, from the connection's
  // own (nowait becomes a bounded wait).
  static platform::firebird::TransactionOptions reservingOptions(const platform::firebird::TransactionOptions& own);

 private:
  platform::firebird::Transaction& transaction_;
  platform::firebird::TransactionOptions own_;
};
