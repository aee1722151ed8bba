// Transactions with typed options: what each option makes of the
// transaction in the engine, and how transactions of two connections meet.
#include "platform/firebird/Transaction.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "support/FirebirdTestDb.h"

namespace {

using platform::firebird::Variant;
using testing_support::FirebirdTestDb;
using namespace std::chrono_literals;

// The engine's record of the connection's running transaction: its
// isolation mode (2: read committed with record versions, 3: without), its
// lock time-out (0: no wait) and whether it is read only.
struct EngineView {
  int64_t isolation, lockTimeout, readOnly;
  bool operator==(const EngineView&) const = default;
};
EngineView engineView(platform::firebird::Database& db) {
  platform::firebird::Query q(db);
  q.setSQL("select mon$isolation_mode, mon$lock_timeout, mon$read_only from mon$transactions "
           "where mon$transaction_id = current_transaction");
  q.open();
  return {q.field(0).integer(), q.field(1).integer(), q.field(2).integer()};
}

TEST(Transaction, EveryOptionReachesTheEngine) {
  FirebirdTestDb db;
  db.exec({"create table k (id integer)"});
  struct Case {
    const char* what;
    platform::firebird::TransactionOptions options;
    EngineView engine;
  } cases[] = {
      // record versions, lock wait, tables reserved for writing
      {"the connection's own", {}, {2, 0, 0}},
      {"no record versions", {false, platform::firebird::LockWait::none(), {}}, {3, 0, 0}},
      {"a bounded wait", {true, platform::firebird::LockWait::upTo(5s), {}}, {2, 5, 0}},
      {"the settings writer's", {false, platform::firebird::LockWait::upTo(20s), {"K"}}, {3, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirebirdTestDb::Connection conn(db.connectionString());
    conn.tr.setOptions(c.options);
    EXPECT_EQ(conn.tr.options(), c.options);
    EXPECT_EQ(engineView(conn.db), c.engine);
  }
  EXPECT_THROW(platform::firebird::LockWait::upTo(0s), platform::firebird::Error);
}

// A table reserved for writing is written by its holder alone; the others
// still read it.
TEST(Transaction, AReservedTableIsWrittenByItsHolderAlone) {
  FirebirdTestDb db;
  db.exec({"create table k (id integer)", "insert into k values (1)"});
  FirebirdTestDb::Connection holder(db.connectionString()), other(db.connectionString());
  holder.tr.setOptions({true, platform::firebird::LockWait::none(), {"K"}});
  holder.tr.start();
  platform::firebird::Query write(other.db);
  write.setSQL("insert into k values (2)");
  try {
    write.execute();
    ADD_FAILURE() << "another transaction wrote the reserved table";
  } catch (const platform::firebird::Error& e) {
    EXPECT_NE(std::string(e.what()).find("lock"), std::string::npos) << e.what();
  }
  platform::firebird::Query read(other.db);
  read.setSQL("select count(*) from k");
  read.open();
  EXPECT_EQ(read.field(0), Variant(1));
  platform::firebird::Query own(holder.db);
  own.setSQL("insert into k values (3)");
  EXPECT_NO_THROW(own.execute());
  holder.tr.commit();
  EXPECT_EQ(db.count("k"), 2);
}

TEST(Transaction, NoWaitReportsAConflictAndCommitMakesWorkVisible) {
  FirebirdTestDb db;
  db.exec({"create table k (id integer primary key, v integer)", "insert into k values (1, 0)"});
  FirebirdTestDb::Connection a(db.connectionString()), b(db.connectionString());
  platform::firebird::Query ua(a.db), ub(b.db);
  ua.setSQL("update k set v = 1 where id = 1");
  ua.execute();
  ub.setSQL("update k set v = 2 where id = 1");
  try {
    ub.execute();
    FAIL() << "a no-wait update of a locked row should fail";
  } catch (const platform::firebird::Error& e) {
    EXPECT_NE(std::string(e.what()).find("deadlock"), std::string::npos) << e.what();
  }
  a.tr.commit();
  EXPECT_FALSE(a.tr.inTransaction());
  platform::firebird::Query sb(b.db);
  sb.setSQL("select v from k");
  sb.open();
  EXPECT_EQ(sb.field(0), Variant(1));  // read committed sees the commit
}

}  // namespace
