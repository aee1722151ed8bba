#include "db/SettingsTableReservation.h"

#include "platform/firebird/Transaction.h"

bool isUpdateConflict(const std::string& message) {
  return message.find("update conflicts with concurrent update") != std::string::npos;
}

std::vector<std::string> SettingsTableReservation::reservingParams(const std::vector<std::string>& own) {
  std::vector<std::string> params;
  for (const std::string& line : fb::withLockWait(own, kSettingsLockTimeoutSeconds))
    if (line != "rec_version" && line != "no_rec_version") params.push_back(line);
  // The writer before this one releases the table a moment before its own
  // end is visible to every process: its rows could still look uncommitted
  // here, and a probe would miss them. Without record versions a read of
  // such a row waits until that writer has ended, then sees its rows.
  params.push_back("no_rec_version");
  // The stored name of the table (unquoted names are kept in capitals).
  params.push_back("lock_write=CBD_CONFIGURACOESBD");
  params.push_back("protected");
  return params;
}

SettingsTableReservation::SettingsTableReservation(fb::Transaction& transaction)
    : transaction_(transaction), own_(transaction.params()) {
  if (transaction_.inTransaction()) transaction_.commit();
  transaction_.setParams(reservingParams(own_));
  try {
    transaction_.start();
  } catch (...) {
    transaction_.setParams(own_);
    throw;
  }
}

SettingsTableReservation::~SettingsTableReservation() {
  try {
    if (transaction_.inTransaction()) transaction_.rollback();
  } catch (...) {
    // The attachment is gone: so is the transaction and its work.
  }
  transaction_.setParams(own_);
}
