/*
 * Turns TransactionOptions into a Firebird transaction parameter block and runs one transaction on
 * a Database with it. The transaction starts on the first call to handle() or on start(), and ends
 * only through commit() or rollback(). A handle counts as active only while the database is
 * connected and its generation still equals the one recorded at start. A handle from an earlier
 * attachment is therefore inactive, and it is abandoned instead of being rolled back.
 */
#include "platform/firebird/Transaction.h"

#include <ibase.h>

#include "platform/firebird/Database.h"

namespace platform::firebird {

LockWait LockWait::upTo(std::chrono::seconds limit) {
  // Zero or negative limits are refused, so upTo always yields a wait with a limit of at least one
  // second.
  if (limit.count() < 1) throw Error("A lock wait lasts at least one second");
  return LockWait(true, limit);
}

std::vector<unsigned char> transactionParameterBlock(const TransactionOptions& options) {
  Status st;
  XpbBuilder tpb(Firebird::IXpbBuilder::TPB, st);
  // Every block asks for read committed, whatever the options say.
  tpb->insertTag(&st, isc_tpb_read_committed);
  tpb->insertTag(&st, options.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
  tpb->insertTag(&st, options.lockWait.waits() ? isc_tpb_wait : isc_tpb_nowait);
  // Only a LockWait made by upTo has a limit, so the time-out tag appears only together with
  // isc_tpb_wait.
  if (auto limit = options.lockWait.limit())
    tpb->insertInt(&st, isc_tpb_lock_timeout, static_cast<int>(limit->count()));
  // Each table adds a lock_write entry followed by isc_tpb_protected. The pair must stay in this
  // order, because the protection applies to the table just named.
  for (const std::string& table : options.reservedForWriting) {
    // The name reaches the client as a C string.
    if (table.empty() || table.find('\0') != std::string::npos)
      throw Error("A reserved table needs a name without NUL bytes");
    tpb->insertString(&st, isc_tpb_lock_write, table.c_str());
    tpb->insertTag(&st, isc_tpb_protected);  // applies to the table just named
  }
  const unsigned char* buffer = tpb->getBuffer(&st);
  // Copies the finished block into a vector the caller owns.
  return std::vector<unsigned char>(buffer, buffer + tpb->getBufferLength(&st));
}

Transaction::Transaction(Database& database, TransactionOptions options)
    : database_(database), options_(std::move(options)) {}

Transaction::~Transaction() {
  if (inTransaction()) handle_.reset();  // rolls back
  handle_.abandon();
}

bool Transaction::inTransaction() const {
  // A non-null handle alone is not enough: after a reconnect the database's generation changes,
  // and the old handle stops counting as active.
  return handle_ && database_.connected() && generation_ == database_.generation();
}

void Transaction::drop() { handle_.abandon(); }

void Transaction::start() {
  if (inTransaction()) throw Error("The transaction is already active");
  handle_.abandon();  // left over from an earlier attachment
  std::vector<unsigned char> tpb = transactionParameterBlock(options_);
  Firebird::IAttachment* att = database_.attachment();
  Status st;
  database_.guarded([&] {
    handle_ = TransactionHandle(att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()));
  });
  // The generation is recorded only after startTransaction returns inside guarded. This ties the
  // new handle to the current attachment.
  generation_ = database_.generation();
}

Firebird::ITransaction* Transaction::handle() {
  if (!inTransaction()) start();
  return handle_.get();
}

void Transaction::commit() { end(true); }

void Transaction::rollback() { end(false); }

void Transaction::end(bool commit) {
  if (!inTransaction()) throw Error("The transaction is not active");
  Status st;
  database_.guarded([&] {
    // The same path serves both endings; the flag chooses commit or rollback on the Firebird
    // transaction.
    handle_.finish([&](Firebird::ITransaction* t) { commit ? t->commit(&st) : t->rollback(&st); });
  });
}

}  // namespace platform::firebird
