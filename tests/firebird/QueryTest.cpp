/*
 * Exercises Query against a real database. SQL with :name parameters is scanned, prepared on the
 * connection's default transaction, and then executed or opened as a cursor walked with eof, next
 * and field. Because the fixture is rebuilt for each test, every test gets a fresh database file
 * and connection, plus a table t with one column of each supported type. The tests cover type
 * round trips, conversions done by the server, running one prepared statement many times, errors
 * carrying their SQL state, field definitions, CRLF line endings, the refusal of transaction
 * control statements, which statements yield rows, and preparing again after a reconnect.
 */
#include "platform/firebird/Query.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/firebird/Database.h"
#include "platform/firebird/ParamScanner.h"
#include "platform/firebird/Transaction.h"
#include "support/FirebirdTestDb.h"

namespace {

using platform::firebird::Variant;
using testing_support::FirebirdTestDb;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // id is the primary key, which ErrorsKeepTheStatementAndItsSqlState relies on to get a
    // duplicate key on its second insert. The column order matches the positional reads in
    // EveryTypeRoundTripsThroughNamedParameters.
    db.exec({"create table t (id integer not null primary key, s smallint, b bigint, d double precision, "
             "n numeric(15,2), c char(5), v varchar(100), dt date, tm time, ts timestamp, "
             "tb blob sub_type text, bb blob sub_type binary, flag boolean)"});
  }
  FirebirdTestDb db;
  // Declared after db so it is built from db's connection string and destroyed before db.
  FirebirdTestDb::Connection conn{db.connectionString()};
};

TEST_F(QueryTest, EveryTypeRoundTripsThroughNamedParameters) {
  platform::firebird::TimeStamp ts{{2024, 2, 1}, {9, 5, 3, 70}};
  std::string bigText(100000, 'a');  // larger than one blob segment
  bigText += "ção";
  platform::firebird::Query ins(conn.db);
  ins.setSQL("insert into t values (:id, :s, :b, :d, :n, :c, :v, :dt, :tm, :ts, :tb, :bb, :flag)");
  // The values are listed in the table's column order, so select * returns each one at the same
  // index. bb holds the bytes 0x00, 0x01 and 0xff, which the explicit length keeps despite the
  // NUL. flag gives the integer 1 to a boolean column and reads back equal to it.
  std::vector<std::pair<std::string, Variant>> values = {
      {"id", 1},           {"s", -7},           {"b", int64_t{9000000000}}, {"d", 2.5},
      {"n", platform::firebird::Decimal{-123456, -2}},          {"c", "ção"},               {"v", "ação – ok"},
      {"dt", platform::firebird::Date{1899, 12, 30}},           {"tm", platform::firebird::Time{23, 59, 58, 1234}},
      {"ts", ts},          {"tb", bigText},     {"bb", std::string("\0\x01\xff", 3)}, {"flag", 1}};
  for (auto& [name, value] : values) ins.setParam(name, value);
  ins.execute();

  platform::firebird::Query sel(conn.db);
  sel.setSQL("select * from t");
  sel.open();
  ASSERT_FALSE(sel.eof());
  for (size_t i = 0; i < values.size(); ++i) {
    Variant expected = values[i].second;
    // "ção" is three characters, so two spaces pad it to char(5).
    if (values[i].first == "c") expected = Variant("ção  ");  // CHAR keeps its padding in characters
    EXPECT_EQ(sel.field(static_cast<int>(i)), expected) << values[i].first;
  }
  sel.next();
  EXPECT_TRUE(sel.eof());
}

// Values bound with a kind other than the column's are passed on as given, and the server converts
// them. The text "5" becomes an integer, "0.5" a double, and 3 a numeric(15,2) read as
// Decimal{300, -2}; the date text becomes a date and 12 becomes the blob text "12". v was never
// set and reads as null.
TEST_F(QueryTest, NullsAndTextIntoTypedColumnsAreConvertedByTheServer) {
  platform::firebird::Query ins(conn.db);
  ins.setSQL("insert into t (id, d, n, dt, tb) values (:id, :d, :n, :dt, :tb)");
  ins.setParam("id", "5");
  ins.setParam("d", "0.5");
  ins.setParam("n", 3);
  ins.setParam("dt", "2024-02-01");
  ins.setParam("tb", 12);
  ins.execute();
  platform::firebird::Query sel(conn.db);
  sel.setSQL("select id, d, n, dt, tb, v from t");
  sel.open();
  EXPECT_EQ(sel.field(0), Variant(5));
  EXPECT_EQ(sel.field(1), Variant(0.5));
  EXPECT_EQ(sel.field(2), Variant(platform::firebird::Decimal{300, -2}));
  EXPECT_EQ(sel.field(3), Variant(platform::firebird::Date{2024, 2, 1}));
  EXPECT_EQ(sel.field(4), Variant("12"));
  EXPECT_TRUE(sel.field(5).isNull());
}

// One prepared statement run row after row while its values change kind,
// size and nullness: each row reads back as it was given, a text over the
// column's length fails as the server says and the next row still works.
TEST_F(QueryTest, ValuesChangingKindBetweenExecutesOfOnePreparedStatement) {
  platform::firebird::Query ins(conn.db);
  ins.setSQL("insert into t (id, c, v, d, tb) values (:id, :c, :v, :d, :tb)");
  // dBack is the double that d reads back as. fails holds text the server's error must contain
  // when the row is refused.
  struct Row {
    Variant id, c, v, d, tb;
    double dBack = 0;             // d as read back (when not null)
    const char* fails = nullptr;  // the server's words, when the row is refused
  };
  std::string longText(300, 'x');
  // Row 4 puts 300 characters into v, a varchar(100), and is refused. Row 5 gives id as text and c
  // as an integer. Row 6 repeats row 1 to show the statement still works after the failure.
  std::vector<Row> rows = {
      {1, "ab", "curto", 1.5, "texto", 1.5},
      {2, Variant(), std::string(100, 'v'), Variant(), Variant()},
      {3, "ação", "é", "2.25", 7, 2.25},
      {4, "z", longText, 0.0, longText, 0, "string right truncation"},
      {"5", 5, "", int64_t{3}, "", 3},
      {6, "ab", "curto", 1.5, "texto", 1.5},
  };
  std::vector<std::pair<int, Row>> stored;
  for (const Row& r : rows) {
    ins.setParam("id", r.id);
    ins.setParam("c", r.c);
    ins.setParam("v", r.v);
    ins.setParam("d", r.d);
    ins.setParam("tb", r.tb);
    if (r.fails) {
      try {
        ins.execute();
        ADD_FAILURE() << "a text over the column's length was stored";
      } catch (const platform::firebird::Error& e) {
        EXPECT_NE(std::string(e.what()).find(r.fails), std::string::npos) << e.what();
      }
      continue;
    }
    ins.execute();
    // Stores the id in integer form (the text "5" becomes 5), so the list pairs with the select
    // ordered by id.
    stored.emplace_back(std::stoi(r.id.asText()), r);
  }
  platform::firebird::Query sel(conn.db);
  // trim(c) removes the char(5) padding, so c compares with the text it was given; c and tb read
  // back as text even when bound as numbers.
  sel.setSQL("select id, trim(c), v, d, tb from t order by id");
  sel.open();
  for (const auto& [id, r] : stored) {
    ASSERT_FALSE(sel.eof());
    EXPECT_EQ(sel.field(0), Variant(id));
    EXPECT_EQ(sel.field(1), r.c.isNull() ? Variant() : Variant(r.c.asText())) << id;
    EXPECT_EQ(sel.field(2), r.v) << id;
    EXPECT_EQ(sel.field(3), r.d.isNull() ? Variant() : Variant(r.dBack)) << id;
    EXPECT_EQ(sel.field(4), r.tb.isNull() ? Variant() : Variant(r.tb.asText())) << id;
    sel.next();
  }
  EXPECT_TRUE(sel.eof());
}

// Cleared parameters bind null again, whatever they held; one set again
// binds its new value.
TEST_F(QueryTest, ClearedParametersBindNullAgain) {
  // A separate table whose columns are all nullable, so a run with every parameter cleared can
  // still insert.
  db.exec({"create table limpos (id integer, a varchar(40), b varchar(40))"});
  platform::firebird::Query ins(conn.db);
  ins.setSQL("insert into limpos values (:id, :a, :b)");
  ins.setParam("id", 1);
  ins.setParam("a", "um texto mais longo que o próximo");
  ins.setParam("b", "b");
  ins.execute();
  // After clearParams every parameter binds null. b, bound as "b" before, is null in the second
  // row, and a's shorter value replaces the longer one with nothing left over.
  ins.clearParams();
  ins.setParam("id", 2);
  ins.setParam("a", "curto");
  ins.execute();
  ins.clearParams();
  // With every parameter cleared, all three columns insert null, and this row sorts first under
  // "nulls first" as 0|<null>|<null>.
  ins.execute();
  platform::firebird::Query sel(conn.db);
  sel.setSQL("select coalesce(id, 0) || '|' || coalesce(a, '<null>') || '|' || coalesce(b, '<null>') "
             "from limpos order by id nulls first");
  std::vector<std::string> rows;
  for (sel.open(); !sel.eof(); sel.next()) rows.push_back(sel.field(0).text());
  EXPECT_EQ(rows, (std::vector<std::string>{"0|<null>|<null>", "1|um texto mais longo que o próximo|b", "2|curto|<null>"}));
}

TEST_F(QueryTest, NameUsedTwiceBindsEveryPlaceAndUnknownNameIsAnError) {
  platform::firebird::Query q(conn.db);
  // :x and :X are one parameter, so binding x to 3 fills both places and both conditions hold: 3 =
  // 3 and 3 + 1 = 4.
  q.setSQL("select 1 from rdb$database where :x = 3 and :X + 1 = 4");
  EXPECT_EQ(platform::firebird::distinctParameterNames(q.sql()), std::vector<std::string>{"x"});
  q.setParam("x", 3);
  q.open();
  EXPECT_EQ(q.recordCount(), 1);
  // y does not occur in the statement, so setParam refuses it.
  EXPECT_THROW(q.setParam("y", 1), platform::firebird::Error);
}

TEST_F(QueryTest, ParametersExistAfterAFailedPrepare) {
  platform::firebird::Query q(conn.db);
  q.setSQL("select * from missing_table where a = :a");
  try {
    q.prepare();
    FAIL() << "prepare should fail";
  } catch (const platform::firebird::Error& e) {
    // The message is the server's own: it names the fault and the table in upper case.
    EXPECT_NE(std::string(e.what()).find("Table unknown"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("MISSING_TABLE"), std::string::npos) << e.what();
  }
  EXPECT_NO_THROW(q.setParam("a", 1));
  EXPECT_TRUE(q.fieldDefs().empty());
}

// The client's errors keep the statement and its SQLSTATE beside the
// message, which stays the server's text alone.
TEST_F(QueryTest, ErrorsKeepTheStatementAndItsSqlState) {
  struct Case {
    const char* sql;
    const char* sqlState;
  } cases[] = {
      {"select * from missing_table where a = :a", "42S02"},
      {"insert into t (id) values (:id)", "23000"},  // run twice: the second breaks the primary key
      {"select 1/0 from rdb$database", "22012"},
  };
  for (const Case& c : cases) {
    platform::firebird::Query q(conn.db);
    q.setSQL(c.sql);
    try {
      // Each case runs at most twice with every parameter set to 1. Only the insert needs the
      // second run to fail; the other cases throw on the first run.
      for (int run = 0; run < 2; ++run) {
        for (const std::string& name : platform::firebird::distinctParameterNames(c.sql)) q.setParam(name, 1);
        q.execute();
      }
      ADD_FAILURE() << c.sql << ": no error";
    } catch (const platform::firebird::Error& e) {
      EXPECT_EQ(e.statement(), q.sql());  // the text as the query holds it
      EXPECT_EQ(e.sqlState(), c.sqlState) << c.sql << ": " << e.what();
      // The message holds only the server's text, not the SQL, which is kept separately in
      // statement().
      EXPECT_EQ(std::string(e.what()).find(c.sql), std::string::npos) << e.what();
    }
  }
  try {
    platform::firebird::Query empty(conn.db);
    empty.execute();
    ADD_FAILURE() << "an empty statement ran";
  } catch (const platform::firebird::Error& e) {
    EXPECT_EQ(e.sqlState(), "");  // raised by the component, not the client
  }
}

TEST_F(QueryTest, FieldDefinitionsAfterPrepare) {
  platform::firebird::Query q(conn.db);
  // t.id repeats the name ID; v is aliased as nome, and the unnamed cast is only counted.
  q.setSQL("select id, n, v as nome, tb, t.id, cast(null as integer) from t");
  q.prepare();
  const auto& defs = q.fieldDefs();
  ASSERT_EQ(defs.size(), 6u);
  EXPECT_EQ(defs[0], (platform::firebird::FieldDef{"ID", platform::firebird::FieldType::Integer, 0, 0, true}));
  // The scale -2 comes from numeric(15,2); the size is 0 here, unlike the varchar below, whose
  // size is 100.
  EXPECT_EQ(defs[1], (platform::firebird::FieldDef{"N", platform::firebird::FieldType::Decimal, 0, -2, false}));
  EXPECT_EQ(defs[2], (platform::firebird::FieldDef{"NOME", platform::firebird::FieldType::Text, 100, 0, false}));
  EXPECT_EQ(defs[3].type, platform::firebird::FieldType::Blob);
  // The second column named ID gets the suffix _1 so the names stay distinct.
  EXPECT_EQ(defs[4].name, "ID_1");
  // fieldIndexOf finds the alias NOME from its lower-case spelling.
  EXPECT_EQ(platform::firebird::fieldIndexOf(defs, "nome"), 2);
}

TEST_F(QueryTest, OpenWalksRowsAndCountsZeroOrMore) {
  db.exec({"insert into t (id) values (1)", "insert into t (id) values (2)"});
  platform::firebird::Query q(conn.db);
  q.setSQL("select id from t where id > :m order by id");
  q.setParam("m", 5);
  // No row has an id above 5, so the cursor is at eof right after open and recordCount is 0.
  q.open();
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(q.recordCount(), 0);
  // setSQL on the same Query replaces its statement, and open then runs the new one.
  q.setSQL("select id from t order by id");
  q.open();
  std::vector<int64_t> ids;
  for (; !q.eof(); q.next()) ids.push_back(q.field(0).integer());
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2}));
  EXPECT_NE(q.recordCount(), 0);
  q.close();
  EXPECT_FALSE(q.active());
  // Once the query is closed, field access throws.
  EXPECT_THROW(q.field(0), platform::firebird::Error);
}

TEST_F(QueryTest, SqlTextReadsBackAsCrLfLines) {
  platform::firebird::Query q(conn.db);
  // A lone LF, a CRLF and a trailing lone CR all become CRLF, and the text ends with CRLF. An
  // empty text stays empty, while sqlLines keeps the empty line between a and b.
  q.setSQL("select 1\nfrom rdb$database\r\nwhere 1 = 1\r");
  EXPECT_EQ(q.sql(), "select 1\r\nfrom rdb$database\r\nwhere 1 = 1\r\n");
  q.setSQL("");
  EXPECT_EQ(q.sql(), "");
  EXPECT_EQ(platform::firebird::sqlLines("a\n\nb"), "a\r\n\r\nb\r\n");
}

TEST_F(QueryTest, ExecuteRunsStatementsThatReturnRowsAndRejectsEmptyText) {
  platform::firebird::Query q(conn.db);
  // execute also runs a statement that yields rows, discarding the rows, and leaves the query
  // inactive.
  q.setSQL("with x as (select 1 as a from rdb$database) select a from x");
  EXPECT_NO_THROW(q.execute());
  EXPECT_FALSE(q.active());
  // Text made only of spaces and line breaks counts as empty and is refused.
  q.setSQL("  \r\n");
  EXPECT_THROW(q.execute(), platform::firebird::Error);
}

// A statement that would end (or replace) the transaction must not release
// the handle that the Transaction object still holds: it is refused, and the
// transaction goes on with its work intact, through execute and open alike.
TEST_F(QueryTest, StatementsThatEndOrStartTheTransactionAreRefused) {
  platform::firebird::Query ins(conn.db);
  ins.setSQL("insert into t (id) values (1)");
  ins.execute();
  // The check matches any letter case and the WORK, RETAIN and transaction option forms alike.
  const char* statements[] = {"commit",   "COMMIT WORK", "commit retain",   "rollback",
                              "rollback work retain",    "set transaction", "set transaction read only wait"};
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    platform::firebird::Query q(conn.db);
    q.setSQL(sql);
    try {
      q.execute();
      ADD_FAILURE() << "executed";
    } catch (const platform::firebird::Error& e) {
      EXPECT_NE(std::string(e.what()).find("COMMIT, ROLLBACK and SET TRANSACTION"), std::string::npos) << e.what();
    }
    EXPECT_THROW(q.open(), platform::firebird::Error);
    // A refused statement is never prepared, and the default transaction is still running after
    // each attempt.
    EXPECT_FALSE(q.prepared());
    ASSERT_TRUE(conn.tr.inTransaction());
  }
  // The same transaction still holds the uncommitted row, and it is the
  // Transaction object that ends it.
  platform::firebird::Query count(conn.db);
  count.setSQL("select count(*) from t");
  count.open();
  EXPECT_EQ(count.field(0), Variant(1));
  count.close();
  // The insert made before the seven refused statements is still there, and committing it ends the
  // transaction.
  conn.tr.commit();
  EXPECT_FALSE(conn.tr.inTransaction());
  EXPECT_EQ(db.count("t"), 1);  // seen from another connection
}

// Without the parameter check the text reaches the server as it is, so the
// colons of PSQL variables stay the server's.
TEST_F(QueryTest, WithoutParamCheckColonsBelongToTheServer) {
  const std::string block = "execute block returns (n integer) as declare i integer = 4; begin n = :i; suspend; end";
  platform::firebird::Query q(conn.db);
  q.setSQL(block);
  // With the check on, :i inside the block is read as a parameter named i.
  EXPECT_NO_THROW(q.setParam("i", 1));  // taken for a parameter
  q.setParamCheck(false);
  // The text is set again after the check is turned off; the block then keeps its own variable i,
  // and the query opens with n = 4.
  q.setSQL(block);
  EXPECT_THROW(q.setParam("i", 1), platform::firebird::Error);  // the server's variable
  q.open();
  EXPECT_EQ(q.field(0), Variant(4));
}

// Savepoints stay inside the transaction, so they run.
TEST_F(QueryTest, SavepointsRunInsideTheTransaction) {
  platform::firebird::Query q(conn.db);
  // Rolling back to the savepoint undoes the insert of 7 but keeps the transaction, so the count
  // is 0 and inTransaction stays true.
  for (const char* sql : {"savepoint s1", "insert into t (id) values (7)", "rollback to savepoint s1",
                          "release savepoint s1"}) {
    q.setSQL(sql);
    EXPECT_NO_THROW(q.execute()) << sql;
  }
  q.setSQL("select count(*) from t");
  q.open();
  EXPECT_EQ(q.field(0), Variant(0));
  EXPECT_TRUE(conn.tr.inTransaction());
}

// What yields rows is decided by the engine, not by the first word; a
// statement with one row of output values opens as a one-row result.
TEST_F(QueryTest, StatementsThatYieldRowsOpenWhateverTheirFirstWord) {
  // dobro has no suspend, so executing it gives one row of output values. seq suspends once for
  // each i from 1 to n.
  db.exec({"create procedure dobro (x integer) returns (y integer) as begin y = 2 * x; end",
           "create procedure seq (n integer) returns (i integer) as begin i = 1; while (i <= n) do begin "
           "suspend; i = i + 1; end end"});
  struct Case {
    std::string sql;
    std::vector<int64_t> rows;
  } cases[] = {
      {"/* comment */ select 5 from rdb$database", {5}},
      {"with x as (select 6 as a from rdb$database) select a from x", {6}},
      {"execute block returns (r integer) as begin r = 7; suspend; r = 8; suspend; end", {7, 8}},
      {"select i from seq(3)", {1, 2, 3}},
      {"execute procedure dobro(21)", {42}},
      {"insert into t (id) values (9) returning id", {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    platform::firebird::Query q(conn.db);
    q.setSQL(c.sql);
    q.prepare();
    EXPECT_TRUE(q.yieldsRows());
    q.open();
    std::vector<int64_t> rows;
    for (; !q.eof(); q.next()) rows.push_back(q.field(0).integer());
    EXPECT_EQ(rows, c.rows);
    // Once eof is reached, field access throws.
    EXPECT_THROW(q.field(0), platform::firebird::Error);
  }
  // An update, a block without returns and a DDL statement produce no output, so yieldsRows is
  // false and open refuses them.
  for (const char* sql : {"update t set s = 1", "execute block as begin end", "create table u (x integer)"}) {
    platform::firebird::Query q(conn.db);
    q.setSQL(sql);
    q.prepare();
    EXPECT_FALSE(q.yieldsRows()) << sql;
    EXPECT_THROW(q.open(), platform::firebird::Error) << sql;
  }
}

TEST_F(QueryTest, BlobParameterFromAStreamAndStaleHandlesAfterReconnect) {
  std::stringstream content;
  content << std::string(70000, 'z');
  content.seekg(100);  // the whole stream is taken, from its start
  platform::firebird::Query ins(conn.db);
  ins.setSQL("insert into t (id, bb) values (1, :bb)");
  // setParamBlob binds the stream's contents as the blob for bb.
  ins.setParamBlob("bb", content);
  ins.execute();
  conn.tr.commit();
  // Closing the connection drops the attachment that ins was prepared on, after the commit has
  // kept row 1.
  conn.db.close();
  // Binding a null Variant replaces the stream parameter, so row 2 gets a null blob.
  ins.setParam("bb", Variant());
  ins.setSQL("insert into t (id, bb) values (2, :bb)");
  ins.execute();  // prepared again on the new attachment
  platform::firebird::Query sel(conn.db);
  sel.setSQL("select bb from t order by id");
  sel.open();
  // Row 1 holds all 70000 bytes even though the stream's read position had been moved to 100.
  EXPECT_EQ(sel.field(0).text().size(), 70000u);
  sel.next();
  EXPECT_TRUE(sel.field(0).isNull());
}

}  // namespace
