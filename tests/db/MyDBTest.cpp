#include "db/UMyDB.h"

#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "support/FirebirdTestDb.h"

namespace {

using fb::Variant;
using testing_support::entries;
using testing_support::entriesStartingWith;
using testing_support::FirebirdTestDb;
using testing_support::ServiceContext;

class MyDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec({"create table t (id integer not null, nome varchar(20), nota blob sub_type text)",
             "insert into t values (1, 'um', 'primeira')", "insert into t values (2, 'dois', null)",
             "insert into t values (3, 'três', 'terceira')"});
  }
  std::vector<int64_t> ids(fb::MemDataset& ds) {
    std::vector<int64_t> out;
    for (; !ds.eof(); ds.next()) out.push_back(ds.field(0).integer());
    return out;
  }
  int64_t committedCount() {
    FirebirdTestDb::Connection other(db.connectionString());
    fb::Query q(&other.db);
    q.setSQL("select count(*) from t");
    q.open();
    return q.field(0).integer();
  }
  ServiceContext context;
  FirebirdTestDb db;
  TMyDB myDB{db.connectionString(), "SYSDBA", "", context.basePath()};
};

TEST_F(MyDBTest, CreationConnectsNothingAndWritesNothing) {
  EXPECT_FALSE(myDB.database.connected());
  EXPECT_EQ(myDB.log.fileName, context.basePath() + "Logs/myDB.txt");
  EXPECT_EQ(myDB.transaction.params(), (std::vector<std::string>{"read_committed", "rec_version", "nowait"}));
  EXPECT_EQ(myDB.transaction2.params(), myDB.transaction.params());
  TMyDB fromContext(db.connectionString(), "SYSDBA", "", context.basePath());
  EXPECT_EQ(fromContext.log.fileName, context.basePath() + "Logs/myDB.txt");
  EXPECT_EQ(context.connectionLog(), "");
  EXPECT_EQ(context.serviceLog(), "");
}

TEST_F(MyDBTest, IsOkOpensAndClosesAndQueriesStillWork) {
  EXPECT_TRUE(myDB.isOK());
  EXPECT_FALSE(myDB.database.connected());
  auto ds = myDB.SelectSQL("select id from t order by id");
  EXPECT_EQ(ids(*ds), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_TRUE(myDB.database.connected());
  EXPECT_FALSE(myDB.query.active());
}

TEST_F(MyDBTest, IsOkOnAMissingDatabaseAnswersFalseWithTheServerMessage) {
  std::string missing = db.folder() + "missing.fdb";
  TMyDB other(":" + missing, "SYSDBA", "", context.basePath());
  EXPECT_FALSE(other.isOK());
  std::string log = context.serviceLog();
  EXPECT_EQ(entriesStartingWith(log, "TMyDB.isOK() -> Erro: "), 1);
  EXPECT_NE(log.find(missing), std::string::npos) << log;
  EXPECT_EQ(context.connectionLog(), "");
}

TEST_F(MyDBTest, SelectWithoutRowsKeepsTheColumns) {
  auto ds = myDB.SelectSQL("select id, nome as apelido from t where id < 0");
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->recordCount(), 0);
  EXPECT_TRUE(ds->eof());
  EXPECT_EQ(ds->fieldName(1), "APELIDO");
}

TEST_F(MyDBTest, SelectSyntaxErrorReachesTheCallerWithTheQueryClosed) {
  try {
    myDB.SelectSQL("select from where");
    FAIL() << "SelectSQL should throw";
  } catch (const fb::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Token unknown"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(myDB.query.active());
  EXPECT_EQ(context.serviceLog(), "");
}

TEST_F(MyDBTest, RunSendsSelectsThroughABuilder) {
  auto ds = myDB.run("  \r\n\tsElEcT id, nome from t where id >= 2 order by id");
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->fieldAsText("NOME"), "dois");
  EXPECT_EQ(ids(*ds), (std::vector<int64_t>{2, 3}));
  auto one = myDB.run("select nome from t where id = 3");
  EXPECT_EQ(one->recordCount(), 1);
  EXPECT_EQ(one->fieldAsText(0), "três");
}

TEST_F(MyDBTest, RunSendsEverythingElseThroughACommittingWriter) {
  EXPECT_EQ(myDB.run("insert into t (id) values (10)"), nullptr);
  EXPECT_EQ(committedCount(), 4);
  for (std::string sql : {"with x as (select id from t) select id from x", "-- note\nselect id from t",
                          "/* c */ select 1 from rdb$database"})
    EXPECT_EQ(myDB.run(sql), nullptr) << sql;
  EXPECT_EQ(myDB.run("update t set missing_column = 1"), nullptr);
  EXPECT_EQ(context.serviceLog(), "");
  EXPECT_EQ(context.connectionLog(), "");
}

}  // namespace
