// Texts between the program (UTF-8) and a database shared with programs that
// write Windows-1252 bytes: columns of charset NONE, WIN1252, UTF8 and
// OCTETS, in varchar and blob form, written and read by a plain client.
#include <gtest/gtest.h>

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "support/FirebirdTestDb.h"
#include "support/PlainClient.h"

namespace {

using platform::firebird::Variant;
using testing_support::FirebirdTestDb;
using testing_support::plainClientBytes;
using testing_support::plainClientRun;

const std::string kUtf8 = "Laboratório São João € “ok” — Ä";
const std::string kWindows1252 = "Laborat\xF3rio S\xE3o Jo\xE3o \x80 \x93ok\x94 \x97 \xC4";

const char* const kTextColumns[] = {"n", "w", "u", "bn", "bw", "bu"};

class CharsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec({"create table textos (id integer not null, n varchar(80) character set none, "
             "w varchar(80) character set win1252, u varchar(80) character set utf8, "
             "o varchar(80) character set octets, bn blob sub_type text character set none, "
             "bw blob sub_type text character set win1252, bu blob sub_type text character set utf8, "
             "bb blob sub_type binary)"});
  }
  std::string stored(const std::string& column, int id = 1) {
    return plainClientBytes(db.path(), column, "textos where id = " + std::to_string(id)).value_or("<null>");
  }
  FirebirdTestDb db;
};

}  // namespace

TEST_F(CharsetTest, BytesOfAPlainWindows1252ClientReadAsUtf8) {
  // As the other programs write: Windows-1252 bytes on a connection without
  // a character set; the introducer names the code page of the literals
  // that go to columns with a set of their own.
  std::string l = "'" + kWindows1252 + "'", l1252 = "_win1252 '" + kWindows1252 + "'";
  plainClientRun(db.path(), "insert into textos values (1, " + l + ", " + l1252 + ", " + l1252 +
                                ", x'00C3FF', " + l + ", " + l1252 + ", " + l1252 + ", x'C3A3FF');\ncommit;\n");
  FirebirdTestDb::Connection c(db.connectionString());  // the default: WIN1252
  platform::firebird::Query q(c.db);
  q.setSQL("select n, w, u, o, bn, bw, bu, bb from textos");
  q.open();
  for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(q.field(i), Variant(kUtf8)) << q.fieldDefs()[i].name;
  EXPECT_EQ(q.field(3), Variant(std::string("\x00\xC3\xFF", 3)));  // OCTETS: bytes as stored
  EXPECT_EQ(q.field(7), Variant(std::string("\xC3\xA3\xFF")));    // binary blob likewise
}

TEST_F(CharsetTest, ParametersReachAPlainClientAsWindows1252Bytes) {
  {
    FirebirdTestDb::Connection c(db.connectionString());
    platform::firebird::Query q(c.db);
    q.setSQL("insert into textos values (1, :n, :w, :u, :o, :bn, :bw, :bu, :bb)");
    for (const char* name : kTextColumns) q.setParam(name, kUtf8);
    q.setParam("o", std::string("\xC3\xA3\x00", 3));
    q.setParam("bb", std::string("\xC3\xA3\xFF"));
    q.execute();
    c.tr.commit();
  }
  for (const char* column : {"n", "w", "bn", "bw"}) EXPECT_EQ(stored(column), kWindows1252) << column;
  for (const char* column : {"u", "bu"}) EXPECT_EQ(stored(column), kUtf8) << column;  // the column's own set
  EXPECT_EQ(stored("o"), std::string("\xC3\xA3\x00", 3));
  EXPECT_EQ(stored("bb"), "\xC3\xA3\xFF");
}

TEST_F(CharsetTest, StatementTextNamesAndServerMessagesAreConverted) {
  {
    FirebirdTestDb::Connection c(db.connectionString());
    platform::firebird::Query q(c.db);
    q.setSQL("insert into textos (id, n, bn) values (2, 'Açúcar €', 'Café')");
    q.execute();
    c.tr.commit();
    q.setSQL("select n as \"Descrição\", bn from textos");
    q.open();
    EXPECT_EQ(q.fieldDefs()[0].name, "Descrição");
    EXPECT_EQ(q.field(0), Variant("Açúcar €"));
    q.close();
    q.setSQL("select \"Ação\" from textos");
    try {
      q.open();
      ADD_FAILURE() << "unknown column accepted";
    } catch (const platform::firebird::Error& e) {
      EXPECT_NE(std::string(e.what()).find("Ação"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(stored("n", 2), "A\xE7\xFA" "car \x80");
  EXPECT_EQ(stored("bn", 2), "Caf\xE9");
}

TEST_F(CharsetTest, CharacterOutsideWindows1252IsRefusedAndNothingIsWritten) {
  struct Case {
    std::string sql, param, value, message;
  } cases[] = {
      {"insert into textos (id, n) values (1, :n)", "n", "Łódź", "\"Ł\" (U+0141) of parameter \"n\""},
      {"insert into textos (id, w) values (1, :w)", "w", "ok 中", "\"中\" (U+4E2D) of parameter \"w\""},
      {"insert into textos (id, u) values (1, :u)", "u", "x ł", "\"ł\" (U+0142) of parameter \"u\""},
      {"insert into textos (id, n, bu) values (1, 'a', :bu)", "bu", "€ ✓", "\"✓\" (U+2713) of parameter \"bu\""},
      {"insert into textos (id, n) values (1, 'Ω')", "", "", "\"Ω\" (U+03A9) of the statement text"},
  };
  for (const Case& c : cases) {
    FirebirdTestDb::Connection conn(db.connectionString());
    platform::firebird::Query q(conn.db);
    q.setSQL(c.sql);
    if (!c.param.empty()) q.setParam(c.param, c.value);
    try {
      q.execute();
      ADD_FAILURE() << c.sql << " was accepted";
    } catch (const platform::firebird::Error& e) {
      EXPECT_EQ(std::string(e.what()), "The character " + c.message +
                                           " cannot be written in the connection character set WIN1252");
    }
    conn.tr.commit();  // whatever the statement had done would be kept now
  }
  EXPECT_EQ(db.count("textos"), 0);
}

// Texts that would reach the server as something else than the program
// holds: the five code points Windows-1252 leaves undefined (the server
// would keep NUL in a Unicode column) and bytes that are not UTF-8 (they
// would be taken for Windows-1252). Refused before anything is sent, with
// where and what; the old value stays.
TEST_F(CharsetTest, UndefinedCodePointsAndInvalidUtf8NeverReachTheDatabase) {
  db.exec({"insert into textos (id, n, w, u, bn, bu) values (1, 'velho', 'velho', 'velho', 'velho', 'velho')"});
  struct Case {
    std::string charset, sql, value, message;
  } cases[] = {
      {"WIN1252", "update textos set n = :v", "a\xC2\x81", "The character U+0081 of parameter \"v\""},
      {"WIN1252", "update textos set w = :v", "\xC2\x8D", "The character U+008D of parameter \"v\""},
      {"WIN1252", "update textos set u = :v", "x\xC2\x8F", "The character U+008F of parameter \"v\""},
      {"WIN1252", "update textos set bn = :v", "\xC2\x90", "The character U+0090 of parameter \"v\""},
      {"WIN1252", "update textos set bu = :v", "\xC2\x9D", "The character U+009D of parameter \"v\""},
      {"WIN1252", "update textos set n = 'a\xC2\x81'", "", "The character U+0081 of the statement text"},
      {"WIN1252", "update textos set n = :v", "\xE9", "The text of parameter \"v\" is not valid UTF-8 (byte 0xE9 at offset 0)"},
      {"WIN1252", "update textos set bu = :v", "ok\xF4\x90\x80\x80",
       "The text of parameter \"v\" is not valid UTF-8 (byte 0xF4 at offset 2)"},
      {"WIN1252", "update textos set w = 'caf\xE9'", "", "The statement text is not valid UTF-8 (byte 0xE9 at offset 26)"},
      {"UTF8", "update textos set u = :v", "\xE9", "The text of parameter \"v\" is not valid UTF-8 (byte 0xE9 at offset 0)"},
      {"UTF8", "update textos set n = :v", "a\xC3", "The text of parameter \"v\" is not valid UTF-8 (byte 0xC3 at offset 1)"},
      {"UTF8", "update textos set bn = 'x\xFF'", "", "The statement text is not valid UTF-8 (byte 0xFF at offset 25)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset + ": " + c.sql);
    FirebirdTestDb::Connection conn(db.connectionString(), {"user_name=SYSDBA", "lc_ctype=" + c.charset});
    platform::firebird::Query q(conn.db);
    q.setSQL(c.sql);
    if (!c.value.empty()) q.setParam("v", c.value);
    try {
      q.execute();
      ADD_FAILURE() << "accepted";
    } catch (const platform::firebird::Error& e) {
      std::string joint = c.message.find("UTF-8") == std::string::npos ? " " : " and ";
      EXPECT_EQ(std::string(e.what()), c.message + joint + "cannot be written in the connection character set " + c.charset);
    }
    if (conn.tr.inTransaction()) conn.tr.commit();  // whatever the statement had done would be kept now
  }
  for (const char* column : {"n", "w", "u", "bn", "bu"}) EXPECT_EQ(stored(column), "velho") << column;
  // OCTETS and binary blobs are bytes: any byte goes.
  {
    FirebirdTestDb::Connection conn(db.connectionString());
    platform::firebird::Query q(conn.db);
    q.setSQL("update textos set o = :o, bb = :o");
    q.setParam("o", std::string("\xE9\x81\xFF"));
    q.execute();
    conn.tr.commit();
  }
  EXPECT_EQ(stored("o"), "\xE9\x81\xFF");
  EXPECT_EQ(stored("bb"), "\xE9\x81\xFF");
}

TEST_F(CharsetTest, Utf8ConnectionConvertsNothing) {
  plainClientRun(db.path(), "insert into textos (id, n) values (1, '" + kWindows1252 + "');\ncommit;\n");
  {
    FirebirdTestDb::Connection c(db.connectionString(), {"user_name=SYSDBA", "lc_ctype=utf8"});
    platform::firebird::Query q(c.db);
    q.setSQL("select n from textos");
    q.open();
    EXPECT_EQ(q.field(0), Variant(kWindows1252));  // the stored bytes as they are
    q.close();
    q.setSQL("update textos set u = :u, bu = :u");
    q.setParam("u", "Łódź ✓");  // a Unicode column holds any character
    q.execute();
    c.tr.commit();
  }
  EXPECT_EQ(stored("u"), "Łódź ✓");
  EXPECT_EQ(stored("bu"), "Łódź ✓");
}

TEST_F(CharsetTest, UnsupportedConnectionCharacterSetIsRefusedAtOpen) {
  for (std::string name : {"ISO8859_1", "NONE"}) {
    FirebirdTestDb::Connection c(db.connectionString(), {"user_name=SYSDBA", "lc_ctype=" + name});
    try {
      c.db.open();
      ADD_FAILURE() << name << " attached";
    } catch (const platform::firebird::Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "The connection character set \"" + name + "\" is not supported: use WIN1252 or UTF8");
    }
    EXPECT_FALSE(c.db.connected());
  }
}
