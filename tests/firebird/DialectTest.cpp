// Databases of SQL dialect 1 (the laboratories' oldest, never migrated)
// beside dialect 3: the connection asks the database its dialect when it
// attaches and prepares every statement in it, so each database answers as
// isql answers in its own dialect.
#include <gtest/gtest.h>

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "support/FirebirdTestDb.h"

namespace {

using platform::firebird::FieldType;
using platform::firebird::Variant;
using testing_support::FirebirdTestDb;

// The one value of a one-row statement, with its column type.
struct Answer {
  Variant value;
  FieldType type;
};

Answer ask(platform::firebird::Database& db, const std::string& sql) {
  platform::firebird::Query q(db);
  q.setSQL(sql);
  q.open();
  return {q.field(0), q.fieldDefs().at(0).type};
}

class DialectTest : public ::testing::Test {
 protected:
  FirebirdTestDb dialect1{"1"};
  FirebirdTestDb dialect3{"3"};
  FirebirdTestDb::Connection conn1{dialect1.connectionString()};
  FirebirdTestDb::Connection conn3{dialect3.connectionString()};
};

TEST_F(DialectTest, TheDatabaseTellsItsDialectWhenItAttaches) {
  conn1.db.open();
  conn3.db.open();
  EXPECT_EQ(conn1.db.sqlDialect(), 1u);
  EXPECT_EQ(conn3.db.sqlDialect(), 3u);
}

TEST_F(DialectTest, StatementsFollowTheRulesOfTheDatabasesDialect) {
  struct Case {
    const char* sql;
    Variant inDialect1;
    Variant inDialect3;
  } cases[] = {
      {"select 1/2 from rdb$database", Variant(0.5), Variant(0)},
      // A double-quoted text is a string in dialect 1, a name in dialect 3
      // (where rdb$database has a column of that name).
      {"select \"RDB$RELATION_ID\" from rdb$database", Variant("RDB$RELATION_ID"), Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ask(conn1.db, c.sql).value, c.inDialect1);
    Variant three = ask(conn3.db, c.sql).value;
    if (c.inDialect3.isNull())
      EXPECT_EQ(three.kind(), Variant::Kind::Integer);
    else
      EXPECT_EQ(three, c.inDialect3);
  }
}

TEST_F(DialectTest, MetadataOfTheDialectIsAccepted) {
  platform::firebird::Query ddl(conn1.db);
  ddl.setSQL("create table valores (v numeric(15,2), d date)");
  ddl.execute();
  conn1.tr.commit();
  platform::firebird::Query ins(conn1.db);
  ins.setSQL("insert into valores values (12.34, '2024-05-06 07:08:09')");
  ins.execute();
  Answer v = ask(conn1.db, "select v from valores");
  EXPECT_EQ(v.value, Variant(12.34));
  EXPECT_EQ(v.type, FieldType::Float);
  Answer d = ask(conn1.db, "select d from valores");
  EXPECT_EQ(d.value, Variant(platform::firebird::TimeStamp{{2024, 5, 6}, {7, 8, 9, 0}}));
  EXPECT_EQ(d.type, FieldType::TimeStamp);
}

// Dialect 1 keeps DATE as a date and time, NUMERIC beyond 9 digits as a
// double precision number; values of every kind reach them as parameters
// and come back as the variants of those types.
TEST_F(DialectTest, DialectOneTypesTakeAndGiveTheirVariants) {
  dialect1.exec({"create table t (id integer, d date, n numeric(15,2), m numeric(9,2), dp double precision)"});
  struct Case {
    const char* column;
    Variant given;
    Variant read;
    FieldType type;
  } cases[] = {
      {"d", platform::firebird::Date{2024, 2, 29}, platform::firebird::TimeStamp{{2024, 2, 29}, {}}, FieldType::TimeStamp},
      {"d", platform::firebird::TimeStamp{{1999, 12, 31}, {23, 59, 58, 1234}}, platform::firebird::TimeStamp{{1999, 12, 31}, {23, 59, 58, 1234}},
       FieldType::TimeStamp},
      {"d", "2001-02-03 04:05:06", platform::firebird::TimeStamp{{2001, 2, 3}, {4, 5, 6, 0}}, FieldType::TimeStamp},
      {"n", platform::firebird::Decimal{-1234567890123, -2}, -12345678901.23, FieldType::Float},
      {"n", 0.5, 0.5, FieldType::Float},
      {"n", int64_t{7}, 7.0, FieldType::Float},
      {"n", "3.25", 3.25, FieldType::Float},
      {"m", platform::firebird::Decimal{12345, -2}, platform::firebird::Decimal{12345, -2}, FieldType::Decimal},
      {"dp", 2.5, 2.5, FieldType::Float},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.given.asText());
    ++id;
    platform::firebird::Query ins(conn1.db);
    ins.setSQL(std::string("insert into t (id, ") + c.column + ") values (:id, :v)");
    ins.setParam("id", id);
    ins.setParam("v", c.given);
    ASSERT_NO_THROW(ins.execute());
    platform::firebird::Query sel(conn1.db);
    sel.setSQL(std::string("select ") + c.column + " from t where id = :id");
    sel.setParam("id", id);
    sel.open();
    EXPECT_EQ(sel.field(0), c.read);
    EXPECT_EQ(sel.fieldDefs().at(0).type, c.type);
    // The value read serves as a parameter of its own column again.
    platform::firebird::Query back(conn1.db);
    back.setSQL(std::string("select count(*) from t where id = :id and ") + c.column + " = :v");
    back.setParam("id", id);
    back.setParam("v", c.read);
    back.open();
    EXPECT_EQ(back.field(0), Variant(1));
  }
}

// Refused by the database in dialect 1 as isql refuses it there: the
// database's own words reach the caller.
TEST_F(DialectTest, WhatDialectOneRefusesIsReportedInTheDatabasesWords) {
  try {
    ask(conn1.db, "select current_date from rdb$database");
    FAIL() << "current_date taken in dialect 1";
  } catch (const platform::firebird::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Client SQL dialect 1 does not support reference to DATE datatype"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ask(conn1.db, "select cast('2024-05-06' as date) from rdb$database").value,
            Variant(platform::firebird::TimeStamp{{2024, 5, 6}, {}}));
}

}  // namespace
