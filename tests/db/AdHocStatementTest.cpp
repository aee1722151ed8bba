// An operator's statement on the connection's transaction (db/AdHocStatement).
#include "db/AdHocStatement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DbTestSupport.h"
#include "db/UMyDB.h"
#include "platform/firebird/Query.h"
#include "support/FirebirdTestDb.h"

namespace {

using testing_support::FirebirdTestDb;
using testing_support::ServiceContext;
using Rows = std::vector<std::vector<std::string>>;

constexpr std::chrono::seconds kWait{20};

class AdHocStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec({"create table t (id integer not null, nome varchar(20))", "insert into t values (1, 'um')",
             "insert into t values (2, null)"});
  }
  int64_t count(const std::string& where) {
    return myDB.SelectSQL("select count(*) from t where " + where)->field(0).integer();
  }
  ServiceContext context;
  FirebirdTestDb db;
  TMyDB myDB{db.connectionString(), "SYSDBA", "", context.basePath()};
};

TEST_F(AdHocStatementTest, RowsComeAsTextsWithNullAsEmpty) {
  AdHocStatement statement(myDB, "select id, nome as \"Nome\" from t order by id", kWait);
  ASSERT_TRUE(statement.yieldsRows());
  EXPECT_EQ(statement.columnNames(), (std::vector<std::string>{"ID", "Nome"}));
  Rows rows;
  statement.forEachRow([&](const std::vector<std::string>& values) { rows.push_back(values); });
  EXPECT_EQ(rows, (Rows{{"1", "um"}, {"2", ""}}));
}

// Only a commit keeps the work; the connection's own transaction terms
// (no wait for locks) come back once the statement has ended, committed or not.
TEST_F(AdHocStatementTest, WorkNotCommittedIsRolledBackAndTheConnectionKeepsItsTerms) {
  const platform::firebird::TransactionOptions own = myDB.transaction.options();
  {
    AdHocStatement statement(myDB, "insert into t values (3, 'três')", kWait);
    EXPECT_FALSE(statement.yieldsRows());
    statement.execute();
  }
  EXPECT_EQ(myDB.transaction.options(), own);
  EXPECT_EQ(count("id = 3"), 0);
  {
    AdHocStatement statement(myDB, "insert into t values (4, 'quatro')", kWait);
    statement.execute();
    statement.commit();
  }
  EXPECT_EQ(myDB.transaction.options(), own);
  EXPECT_EQ(count("id = 4"), 1);
}

// Where the server refuses a statement for a reason the caller can say
// better, the exception names it; the text itself reaches the server
// unchanged (the colons of EXECUTE BLOCK are the server's).
TEST_F(AdHocStatementTest, RefusalsSayTheirReason) {
  struct Case {
    std::string text;
    bool controlsTransaction;
    std::vector<std::string> names;  // of a refusal for named parameters
  };
  const Case cases[] = {
      {"commit", true, {}},
      {"rollback", true, {}},
      {"set transaction", true, {}},
      {"select * from t where id = :id or nome = :nome or id = :id", false, {"id", "nome"}},
  };
  const platform::firebird::TransactionOptions own = myDB.transaction.options();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      AdHocStatement statement(myDB, c.text, kWait);
      ADD_FAILURE() << "prepared";
    } catch (const StatementControlsTransaction&) {
      EXPECT_TRUE(c.controlsTransaction);
    } catch (const StatementHasNamedParameters& e) {
      EXPECT_EQ(e.names(), c.names);
    }
    EXPECT_EQ(myDB.transaction.options(), own);
  }
  AdHocStatement block(myDB,
                       "execute block returns (n integer) as declare x integer = 2; begin n = :x; suspend; end",
                       kWait);
  Rows rows;
  block.forEachRow([&](const std::vector<std::string>& values) { rows.push_back(values); });
  EXPECT_EQ(rows, (Rows{{"2"}}));
}

// A row that another connection holds (an update not yet ended) is waited
// for, up to the time given: the statement goes on once the other one has
// ended (without the wait it would fail at once), and fails with the
// database's words when the other one outlasts the wait.
TEST_F(AdHocStatementTest, WaitsForALockAnotherConnectionHolds) {
  TMyDB other{db.connectionString(), "SYSDBA", "", context.basePath()};
  auto holdRow = [&] {
    platform::firebird::Query update(other.database);
    update.setSQL("update t set nome = 'outro' where id = 1");
    update.execute();  // left uncommitted: the row stays locked
  };

  holdRow();
  std::jthread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.transaction.rollback();
  });
  {
    AdHocStatement statement(myDB, "update t set nome = 'meu' where id = 1", kWait);
    statement.execute();
    statement.commit();
  }
  release.join();
  EXPECT_EQ(count("nome = 'meu'"), 1);

  holdRow();
  AdHocStatement statement(myDB, "update t set nome = 'de novo' where id = 1", std::chrono::seconds(1));
  try {
    statement.execute();
    ADD_FAILURE() << "the held row was written";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("update conflicts with concurrent update"), std::string::npos) << e.what();
  }
  other.transaction.rollback();
}

}  // namespace
