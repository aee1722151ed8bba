#include "db/UMyDB.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <regex>

#include "DbTestSupport.h"
#include "support/FirebirdTestDb.h"
#include "support/LocaleScope.h"

namespace {

using platform::firebird::Variant;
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
  std::vector<int64_t> ids(platform::firebird::MemDataset& ds) {
    std::vector<int64_t> out;
    for (; !ds.eof(); ds.next()) out.push_back(ds.field(0).integer());
    return out;
  }
  ServiceContext context;
  FirebirdTestDb db;
  TMyDB myDB{db.connectionString(), "SYSDBA", "", context.basePath()};
};

TEST_F(MyDBTest, CreationConnectsNothingAndWritesNothing) {
  EXPECT_FALSE(myDB.database.connected());
  EXPECT_EQ(myDB.log.fileName, context.basePath() + "Logs/myDB.txt");
  EXPECT_EQ(&myDB.transaction, &myDB.database.defaultTransaction());
  EXPECT_EQ(myDB.transaction.options(), platform::firebird::TransactionOptions{});  // read committed, record versions, no wait
  EXPECT_EQ(myDB.transaction2.options(), myDB.transaction.options());
  EXPECT_EQ(&myDB.query.database(), &myDB.database);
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
  } catch (const platform::firebird::Error& e) {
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
  EXPECT_EQ(db.count("t"), 4);
  EXPECT_EQ(context.serviceLog(), "");
  EXPECT_EQ(context.connectionLog(), "");
}

// Only a text that begins with SELECT brings rows back: a query that begins
// otherwise runs through the writer, and its rows are dropped unseen.
TEST_F(MyDBTest, RunDropsTheRowsOfAQueryNotBeginningWithSelect) {
  for (std::string sql : {"with x as (select id from t) select id from x", "-- note\nselect id from t",
                          "/* c */ select 1 from rdb$database"})
    EXPECT_EQ(myDB.run(sql), nullptr) << sql;
  EXPECT_EQ(context.serviceLog(), "");
  EXPECT_EQ(context.connectionLog(), "");
}

// The writer of run has no log: a statement the server refuses answers none,
// as a success does, and no log says why.
TEST_F(MyDBTest, RunOfARefusedStatementAnswersNoneAndLogsNothing) {
  EXPECT_EQ(myDB.run("update t set missing_column = 1"), nullptr);
  EXPECT_EQ(context.serviceLog(), "");
  EXPECT_EQ(context.connectionLog(), "");
}

// Lines as the logs hold them: the timestamp, a TAB, the message, CR LF.
const std::regex kStampedLine(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\t[\s\S]*\r\n)");

// The part of a one-line log after its timestamp.
std::string afterTimestamp(const std::string& bytes) {
  EXPECT_TRUE(std::regex_match(bytes, kStampedLine)) << testing::PrintToString(bytes);
  return bytes.size() > 19 ? bytes.substr(19) : "";
}

// A password with a NUL byte cannot reach the client library whole: the
// connection's own log gets the line, and the object is returned all the
// same. Its operations then fail as ordinary errors, for the same reason.
TEST_F(MyDBTest, ACreationFailureIsWrittenToTheConnectionLog) {
  testing_support::LocaleScope brazilian("pt_BR.UTF-8");
  TMyDB broken(db.connectionString(), "SYSDBA", std::string("se\0nha", 6), context.basePath());
  const std::string refused = "The database parameter password contains a NUL byte";
  EXPECT_EQ(afterTimestamp(testing_support::readBytes(broken.log.fileName)),
            "\tTMyDB.create() -> Erro: " + refused + "\r\n");
  EXPECT_EQ(context.serviceLog(), "");
  EXPECT_EQ(broken.database.settings().connectionString, db.connectionString());
  try {
    broken.SelectSQL("select 1 from rdb$database");
    ADD_FAILURE() << "SelectSQL ran";
  } catch (const platform::firebird::Error& e) {
    EXPECT_EQ(e.what(), refused);
  }
  EXPECT_FALSE(broken.isOK());
  EXPECT_EQ(entries(context.serviceLog(), "TMyDB.isOK() -> Erro: " + refused), 1);
  EXPECT_FALSE(broken.database.connected());
}

// Adds a row to table W (id integer, arr integer[3]) whose array holds
// values. SQL cannot write an array value; the client library's array calls
// can, so this goes through them.
void insertArrayRow(const std::string& path, int id) {
  ISC_STATUS_ARRAY st{};
  auto check = [&](ISC_STATUS failed, const char* what) {
    if (failed) {
      isc_print_status(st);
      FAIL() << what;
    }
  };
  isc_db_handle db = 0;
  const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A'};
  check(isc_attach_database(st, 0, path.c_str(), &db, sizeof dpb, dpb), "attach");
  isc_tr_handle tr = 0;
  check(isc_start_transaction(st, &tr, 1, &db, 0, nullptr), "start");
  ISC_ARRAY_DESC desc{};
  check(isc_array_lookup_bounds(st, &db, &tr, "W", "ARR", &desc), "lookup bounds");
  ISC_QUAD arrayId{};
  ISC_LONG values[3] = {7, 8, 9};
  ISC_LONG length = sizeof values;
  check(isc_array_put_slice(st, &db, &tr, &arrayId, &desc, values, &length), "put slice");
  XSQLDA in{};
  in.version = SQLDA_VERSION1;
  in.sqln = in.sqld = 1;
  short notNull = 0;
  in.sqlvar[0].sqltype = SQL_ARRAY + 1;
  in.sqlvar[0].sqllen = sizeof arrayId;
  in.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&arrayId);
  in.sqlvar[0].sqlind = &notNull;
  std::string sql = "insert into w (id, arr) values (" + std::to_string(id) + ", ?)";
  check(isc_dsql_execute_immediate(st, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, &in), "insert");
  check(isc_commit_transaction(st, &tr), "commit");
  check(isc_detach_database(st, &db), "detach");
}

// A value of a type the components cannot read (an array) fails the copy
// of its row; the rows around it are kept.
TEST_F(MyDBTest, ARowThatCannotBeCopiedIsLeftOutAndLogged) {
  testing_support::LocaleScope brazilian("pt_BR.UTF-8");
  db.exec({"create table w (id integer, arr integer[3])", "insert into w (id) values (1)",
           "insert into w (id) values (3)"});
  insertArrayRow(db.path(), 2);
  auto ds = myDB.SelectSQL("select id, arr from w order by id");
  ASSERT_TRUE(ds);
  EXPECT_EQ(ids(*ds), (std::vector<int64_t>{1, 3}));
  EXPECT_FALSE(myDB.query.active());
  EXPECT_EQ(afterTimestamp(testing_support::readBytes(global->logPath)),
            "\tTMyDB.SelectSQL() -> Erro:Unsupported field type 540\r\n");
  EXPECT_EQ(context.connectionLog(), "");
}

}  // namespace
