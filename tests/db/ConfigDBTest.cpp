/*
 * Tests TConfigDB against a Firebird test database: reading settings from a snapshot, saving
 * through the writer, the date-format check of load, concurrent saves, character-set errors and
 * rollback after a failed save. Each test creates the settings table with fdb.exec, then calls
 * connect(), which builds the TMyDB kept in db and passes it to TConfigDB. rows() reads over its
 * own connection, so it shows only committed work. The fixture's locale is pt_BR, under which the
 * date-format check of load stays silent.
 */
#include <gtest/gtest.h>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "support/ContextFixture.h"
#include "support/FirebirdTestDb.h"
#include "support/LocaleScope.h"

#include <barrier>
#include <thread>
#include <vector>

using testing_support::FirebirdTestDb;
using testing_support::writeBytes;

namespace {

const std::string kCreateTable = testing_support::kSettingsTableSql;

class ConfigDBTest : public ContextTest {
 protected:
  // Held for the whole test so the system date format is dd/MM/yyyy; LoadChecksTheSystemDateFormat
  // switches it with use() to reach the warning.
  testing_support::LocaleScope locale{"pt_BR.UTF-8"};
  // Replaces any earlier connection in db; tests keep using db-> after building TConfigDB from the
  // returned reference.
  TMyDB& connect() {
    db = std::make_unique<TMyDB>(fdb.connectionString(), "SYSDBA", "", dir.path());
    return *db;
  }
  // Rows of the table as "dsc|vlr|blb" (null as <null>), read over a fresh connection.
  std::vector<std::string> rows() {
    // A second connection sees only committed rows, so what sits in db's open transaction is left
    // out.
    TMyDB reader(fdb.connectionString(), "SYSDBA", "", dir.path());
    auto ds = reader.SelectSQL("select cbd_dsc, cbd_vlr, cbd_vlr_blb from cbd_configuracoesBD order by 1");
    std::vector<std::string> out;
    for (ds->first(); !ds->eof(); ds->next()) {
      std::string row;
      // For example ('GRANDE', 'Usar BLOB', 'conteúdo longo') becomes "GRANDE|Usar BLOB|conteúdo
      // longo"; a null column shows "<null>" while an empty one stays empty, so "lower|new|" holds
      // an empty blob.
      for (int i = 0; i < 3; ++i) row += (i ? "|" : "") + (ds->field(i).isNull() ? "<null>" : ds->fieldAsText(i));
      out.push_back(row);
    }
    return out;
  }
  FirebirdTestDb fdb;
  std::unique_ptr<TMyDB> db;
};

}  // namespace

// Any letter case is accepted, AAAA included, but only day/month/year with '/' and a four-digit
// year; anything else yields "DateFormat inválido: " followed by the format.
TEST(DateFormatCheck, AcceptsDayMonthYearInAnyCase) {
  struct Case {
    const char* format;
    const char* warning;
  } cases[] = {{"dd/MM/yyyy", ""},
               {"DD/MM/AAAA", ""},
               {"dd/mm/yyyy", ""},
               {"MM/dd/yyyy", "DateFormat inválido: MM/dd/yyyy"},
               {"dd.MM.yyyy", "DateFormat inválido: dd.MM.yyyy"},
               {"dd/MM/yy", "DateFormat inválido: dd/MM/yy"}};
  for (const auto& c : cases) EXPECT_EQ(dateFormatWarning(c.format), c.warning) << c.format;
}

TEST_F(ConfigDBTest, GetReadsByNameIgnoringCaseWithBlobMarkerAndNulls) {
  fdb.exec({kCreateTable, "insert into cbd_configuracoesBD values ('MiXed', 'plain', '')",
            "insert into cbd_configuracoesBD values ('BLOBBED', 'usar blob', 'texto do blob ção')",
            "insert into cbd_configuracoesBD values ('NULLV', null, null)",
            "insert into cbd_configuracoesBD values ('NUMERIC', '42', null)"});
  TConfigDB settings(connect());
  auto snapshot = db->SelectSQL(TConfigDB::kSnapshotSql);
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"mixed", "plain"},      {"MIXED", "plain"},   {"blobbed", "texto do blob ção"},
               {"NULLV", ""},           {"numeric", "42"},    {"missing", "fallback"},
               {"MIXE", "fallback"}};
  // Names match ignoring case but whole ("MIXE" misses "MiXed"); a value of "usar blob" in any
  // case gives the blob text; a null value gives ""; an absent name gives the default.
  for (const auto& c : cases) EXPECT_EQ(settings.get(*snapshot, c.name, "fallback"), c.expected) << c.name;
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigDBTest, GetOnASnapshotWithoutTheColumnsGivesTheDefaultAndLogs) {
  fdb.exec({kCreateTable, "insert into cbd_configuracoesBD values ('A', '1', '')"});
  TConfigDB settings(connect());
  // The snapshot lacks the value columns, so get falls back to the default and writes one message
  // with the load/get prefix.
  auto snapshot = db->SelectSQL("select cbd_dsc from cbd_configuracoesBD");
  EXPECT_EQ(settings.get(*snapshot, "a", "dflt"), "dflt");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].rfind("TConfigDB.load(), get() -> Erro: ", 0), 0u) << messages()[0];
}

TEST_F(ConfigDBTest, SaveInsertsUpperCasedAndUpdatesKeepingTheStoredName) {
  fdb.exec({kCreateTable, "insert into cbd_configuracoesBD values ('lower', 'old', '')"});
  TConfigDB settings(connect());
  // A new name is stored upper-cased ("Nova Config" becomes "NOVA CONFIG"); with true the value
  // goes to the blob and cbd_vlr gets "Usar BLOB".
  settings.save("Nova Config", "valor", false);
  settings.save("Grande", "conteúdo longo", true);
  // "LOWER" finds the stored 'lower' row and updates it, keeping its stored name.
  settings.save("LOWER", "new", false);
  settings.save("123", "numeric name", false);
  std::vector<std::string> expected = {"123|numeric name|", "GRANDE|Usar BLOB|conteúdo longo",
                                       "NOVA CONFIG|valor|", "lower|new|"};
  EXPECT_EQ(rows(), expected);  // read over another connection: committed
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigDBTest, SaveFailureIsHandledByTheWriterSilently) {
  fdb.exec({kCreateTable});
  TConfigDB settings(connect());  // a value too long: the writer answers false and logs nothing
  settings.save("x", std::string(1001, 'y'), false);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigDBTest, SaveWithoutTheTableSaysSo) {
  TConfigDB settings(connect());  // the table cannot be reserved: save's own step failed
  settings.save("x", "y", false);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].rfind("TConfigDB.save() -> Erro: ", 0), 0u) << messages()[0];
  EXPECT_NE(messages()[0].find("CBD_CONFIGURACOESBD"), std::string::npos) << messages()[0];
}

TEST_F(ConfigDBTest, LoadChecksTheSystemDateFormat) {
  fdb.exec({kCreateTable});
  TConfigDB settings(connect());
  settings.load();
  EXPECT_TRUE(messages().empty());
  locale.use("en_US.UTF-8");
  // Changing the locale alone is not enough: reload runs the check again and yields one warning
  // for MM/dd/yyyy.
  settings.reload();
  std::vector<std::string> expected = {"DateFormat inválido: MM/dd/yyyy"};
  EXPECT_EQ(messages(), expected);
}

TEST_F(ConfigDBTest, LoadWithoutTheTableRaisesAndWritesNothing) {
  TConfigDB settings(connect());
  // The missing table makes load throw instead of logging.
  EXPECT_THROW(settings.load(), std::exception);
  EXPECT_TRUE(messages().empty());
}

// The table has no unique key and the writer probes before it inserts; the
// program's writers reserve the table, so writers of one new name on
// several connections at once leave one row.
TEST_F(ConfigDBTest, SavesOfOneNewNameAtOnceLeaveOneRow) {
  fdb.exec({kCreateTable});
  constexpr int kWriters = 6, kRounds = 10;
  // Each of the 6 threads arrives once per round, so the 10 rounds each start 6 saves of one new
  // name together; the sorted names should be "NOME 0" to "NOME 9", one row each.
  std::barrier together(kWriters);  // every round's writers start at once
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      // Each thread owns its connection, so the saves compete across connections, not within one
      // transaction.
      TMyDB own(fdb.connectionString(), "SYSDBA", "", dir.path());
      TConfigDB settings(own);
      for (int r = 0; r < kRounds; ++r) {
        together.arrive_and_wait();
        settings.save("Nome " + std::to_string(r), "v" + std::to_string(w), false);
      }
    });
  for (std::thread& w : writers) w.join();
  std::vector<std::string> names;
  for (const std::string& row : rows()) names.push_back(row.substr(0, row.find('|')));
  std::vector<std::string> expected;
  for (int r = 0; r < kRounds; ++r) expected.push_back("NOME " + std::to_string(r));
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(messages().empty()) << messages().front();
}

// A setting the connection's character set cannot carry stops the load;
// the error names that setting and the way out.
TEST_F(ConfigDBTest, LoadNamesTheSettingItCannotRead) {
  fdb.exec({"create table cbd_configuracoesBD (cbd_dsc varchar(100) character set utf8, "
            "cbd_vlr varchar(1000) character set utf8, cbd_vlr_blb blob sub_type text character set utf8)"});
  struct Case {
    std::vector<std::string> rows;  // name, value, blob (UTF-8)
    std::string named;
  } cases[] = {
      {{"A", "ok", "", "T1", "Łódź", ""}, "the setting \"T1\" cannot be read"},
      {{"A", "ok", "", "T2", "ok", "ł no blob"}, "the setting \"T2\" cannot be read"},
      {{"A", "ok", "", "ŁÓDŹ", "ok", ""}, "the name of the setting after \"A\" cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    fdb.exec({"delete from cbd_configuracoesBD"});
    {
      // Written over a UTF8 connection so characters outside Windows-1252 reach the table.
      FirebirdTestDb::Connection unicode(fdb.connectionString(), {"user_name=SYSDBA", "lc_ctype=UTF8"});
      // The rows come as flat triples of name, value and blob, hence the step of 3.
      for (size_t i = 0; i < c.rows.size(); i += 3) {
        platform::firebird::Query insert(unicode.db);
        insert.setSQL("insert into cbd_configuracoesBD values (:d, :v, :b)");
        insert.setParam("d", c.rows[i]);
        insert.setParam("v", c.rows[i + 1]);
        insert.setParam("b", c.rows[i + 2]);
        insert.execute();
      }
      unicode.tr.commit();
    }
    // The default WIN1252 connection cannot transliterate those characters, so load stops at the
    // row it cannot read.
    TConfigDB settings(connect());  // WIN1252, the default
    try {
      settings.load();
      ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
      std::string message = e.what();
      EXPECT_NE(message.find("Cannot transliterate"), std::string::npos) << message;
      EXPECT_NE(message.find(c.named + ": it holds characters outside Windows-1252; set ZURIVEZAZORO_DB_CHARSET=UTF8"),
                std::string::npos)
          << message;
    }
    // Drops the connection so the next case builds a fresh one after its rows are replaced.
    db.reset();
  }
  // Read as Unicode, the same table loads.
  db = std::make_unique<TMyDB>(fdb.connectionString(), "SYSDBA", "", dir.path(), "UTF8");
  TConfigDB unicode(*db);
  EXPECT_NO_THROW(unicode.load());
}

// A save that fails leaves nothing behind and the connection usable.
TEST_F(ConfigDBTest, AFailedSaveIsRolledBack) {
  fdb.exec({kCreateTable, "insert into cbd_configuracoesBD values ('A', 'velho', '')"});
  TConfigDB settings(connect());
  // 1001 characters exceed varchar(1000), so this save fails; the next save on the same connection
  // must still commit.
  settings.save("A", std::string(1001, 'x'), false);  // too long for cbd_vlr
  settings.save("B", "novo", false);
  EXPECT_EQ(rows(), (std::vector<std::string>{"A|velho|", "B|novo|"}));
  // After the failed and the good save no transaction stays open, and the options are back to the
  // defaults.
  EXPECT_FALSE(db->transaction.inTransaction());
  EXPECT_EQ(db->transaction.options(), platform::firebird::TransactionOptions{});
}
