#include "platform/firebird/Transaction.h"

#include <ibase.h>

#include "platform/firebird/Database.h"

namespace fb {
namespace {

struct TpbName {
  const char* name;
  unsigned char tag;
};

constexpr TpbName kTags[] = {
    {"consistency", isc_tpb_consistency},       {"concurrency", isc_tpb_concurrency},
    {"shared", isc_tpb_shared},                 {"protected", isc_tpb_protected},
    {"exclusive", isc_tpb_exclusive},           {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},                 {"read", isc_tpb_read},
    {"write", isc_tpb_write},                   {"ignore_limbo", isc_tpb_ignore_limbo},
    {"read_committed", isc_tpb_read_committed}, {"autocommit", isc_tpb_autocommit},
    {"rec_version", isc_tpb_rec_version},       {"no_rec_version", isc_tpb_no_rec_version},
    {"restart_requests", isc_tpb_restart_requests}, {"no_auto_undo", isc_tpb_no_auto_undo},
};

}  // namespace

std::vector<unsigned char> transactionParameterBlock(const std::vector<std::string>& lines) {
  Status st;
  XpbBuilder tpb(Firebird::IXpbBuilder::TPB, st);
  for (const std::string& line : lines) {
    auto [name, value] = parseXpbParam(line, "isc_tpb_");
    if (name.empty()) continue;
    bool known = false;
    for (const TpbName& t : kTags) {
      if (name != t.name) continue;
      tpb->insertTag(&st, t.tag);
      known = true;
    }
    if (name == "lock_timeout" && !value.empty()) {
      tpb->insertInt(&st, isc_tpb_lock_timeout, std::stoi(value));
      known = true;
    } else if ((name == "lock_read" || name == "lock_write") && !value.empty()) {
      tpb->insertString(&st, name == "lock_read" ? isc_tpb_lock_read : isc_tpb_lock_write, value.c_str());
      known = true;
    }
    if (!known) throw Error("Unknown transaction parameter: " + line);
  }
  const unsigned char* buffer = tpb->getBuffer(&st);
  return std::vector<unsigned char>(buffer, buffer + tpb->getBufferLength(&st));
}

Transaction::~Transaction() {
  if (inTransaction()) handle_.reset();  // rolls back
  handle_.abandon();
  if (database_ && database_->defaultTransaction() == this) database_->defaultTransaction_ = nullptr;
}

bool Transaction::inTransaction() const {
  return handle_ && database_ && database_->connected() && generation_ == database_->generation();
}

void Transaction::drop() { handle_.abandon(); }

void Transaction::start() {
  if (!database_) throw Error("The transaction has no database");
  if (inTransaction()) throw Error("The transaction is already active");
  handle_.abandon();  // left over from an earlier attachment
  std::vector<unsigned char> tpb = transactionParameterBlock(params_);
  Firebird::IAttachment* att = database_->attachment();
  Status st;
  database_->guarded([&] {
    handle_ = TransactionHandle(att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()));
  });
  generation_ = database_->generation();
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
  database_->guarded([&] {
    handle_.finish([&](Firebird::ITransaction* t) { commit ? t->commit(&st) : t->rollback(&st); });
  });
}

std::vector<std::string> withLockWait(const std::vector<std::string>& own, int seconds) {
  std::vector<std::string> params;
  for (const std::string& line : own)
    if (line != "nowait" && line != "wait" && !line.starts_with("lock_timeout")) params.push_back(line);
  params.push_back("wait");
  params.push_back("lock_timeout=" + std::to_string(seconds));
  return params;
}

}  // namespace fb
