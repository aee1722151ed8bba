// The connection (platform::firebird::Database): its connection string's forms, opening on
// first use, what closing and dropping it do to its default transaction.
#include "platform/firebird/Database.h"

#include <gtest/gtest.h>

#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "support/FirebirdTestDb.h"

namespace {

using platform::firebird::Variant;
using testing_support::FirebirdTestDb;

TEST(Connection, EmbeddedFormsAndServerErrorText) {
  FirebirdTestDb db;
  for (std::string cs : {db.connectionString(), db.path()}) {
    FirebirdTestDb::Connection conn(cs);
    conn.db.open();
    EXPECT_TRUE(conn.db.connected()) << cs;
    platform::firebird::Query engine(conn.db);
    engine.setSQL("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
    engine.open();
    EXPECT_FALSE(engine.field(0).asText().empty()) << cs;  // the engine answered
    engine.close();
    conn.db.close();
    EXPECT_FALSE(conn.db.connected());
  }
  FirebirdTestDb::Connection missing(":" + db.folder() + "nothing.fdb");
  try {
    missing.db.open();
    FAIL() << "open should fail";
  } catch (const platform::firebird::Error& e) {
    EXPECT_NE(std::string(e.what()).find("nothing.fdb"), std::string::npos) << e.what();
  }
  FirebirdTestDb::Connection badParam(db.connectionString(), {"colour=blue"});
  EXPECT_THROW(badParam.db.open(), platform::firebird::Error);
}

// A connection ended from outside (its attachment deleted through the
// monitoring tables) cannot roll back or detach when it is dropped: the
// failure reaches the system report (syslog and stderr) instead of vanishing.
TEST(Connection, DroppingAConnectionEndedFromOutsideIsReported) {
  FirebirdTestDb db;
  db.exec({"create table k (id integer)"});
  testing::internal::CaptureStderr();
  {
    FirebirdTestDb::Connection victim(db.connectionString());
    platform::firebird::Query work(victim.db);
    work.setSQL("insert into k values (1)");
    work.execute();  // a transaction left open, for the drop to roll back
    FirebirdTestDb::Connection killer(db.connectionString());
    platform::firebird::Query kill(killer.db);
    kill.setSQL("delete from mon$attachments where mon$attachment_id <> current_connection");
    kill.execute();
    killer.tr.commit();
  }
  std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("failed while a handle was dropped"), std::string::npos) << reports;
  EXPECT_NE(reports.find("shutdown"), std::string::npos) << reports;  // the engine's own reason
}

TEST(Connection, OpensOnFirstUseAndClosingRollsBackWhatWasNotCommitted) {
  FirebirdTestDb db;
  db.exec({"create table t (id integer)"});
  FirebirdTestDb::Connection conn(db.connectionString());
  EXPECT_FALSE(conn.db.connected());
  {
    platform::firebird::Query ins(conn.db);
    ins.setSQL("insert into t (id) values (1)");
    ins.execute();
  }
  EXPECT_TRUE(conn.db.connected());
  EXPECT_TRUE(conn.tr.inTransaction());
  conn.db.close();  // rolls the insert back
  EXPECT_FALSE(conn.tr.inTransaction());

  platform::firebird::Query sel(conn.db);
  sel.setSQL("select count(*) from t");
  sel.open();
  EXPECT_EQ(sel.field(0), Variant(0));
}

}  // namespace
