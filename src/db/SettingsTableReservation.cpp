#include "db/SettingsTableReservation.h"

#include <ibase.h>

#include <algorithm>
#include <exception>
#include <string>

#include "platform/SystemReport.h"
#include "platform/firebird/Transaction.h"

bool isUpdateConflict(const std::vector<intptr_t>& databaseCodes) {
  return std::find(databaseCodes.begin(), databaseCodes.end(), isc_update_conflict) != databaseCodes.end();
}

platform::firebird::TransactionOptions SettingsTableReservation::reservingOptions(const platform::firebird::TransactionOptions& own) {
  platform::firebird::TransactionOptions options = own;
  options.lockWait = platform::firebird::LockWait::upTo(std::chrono::seconds(kSettingsLockTimeoutSeconds));
  // The writer before this one releases the table a moment before its own
  // end is visible to every process: its rows could still look uncommitted
  // here, and a probe would miss them. Without record versions a read of
  // such a row waits until that writer has ended, then sees its rows.
  options.recordVersion = false;
  // The stored name of the table (unquoted names are kept in capitals).
  options.reservedForWriting.push_back("CBD_CONFIGURACOESBD");
  return options;
}

SettingsTableReservation::SettingsTableReservation(platform::firebird::Transaction& transaction)
    : transaction_(transaction), own_(transaction.options()) {
  if (transaction_.inTransaction()) transaction_.commit();
  transaction_.setOptions(reservingOptions(own_));
  try {
    transaction_.start();
  } catch (...) {
    transaction_.setOptions(own_);
    throw;
  }
}

SettingsTableReservation::~SettingsTableReservation() {
  try {
    if (transaction_.inTransaction()) transaction_.rollback();
  } catch (const std::exception& e) {
    // Nobody is left to be told but the system report; the transaction's
    // work ends with its attachment.
    platform::reportToSystem(std::string("The settings table's reservation could not be rolled back: ") + e.what());
  }
  transaction_.setOptions(own_);
}
