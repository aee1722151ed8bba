// Client settings of an attachment ("config=" lines, the DPB's per-attachment
// configuration): which connection strings go through a server and so carry
// them, and what the lines may hold. Their effect on real servers is shown in
// tests/db/ServerSetupsTest.cpp.
#include <gtest/gtest.h>

#include "platform/firebird/Database.h"
#include "support/FirebirdTestDb.h"

namespace {

TEST(ClientSettings, OnlyConnectionStringsNamingAServerGoThroughOne) {
  struct Case {
    const char* connectionString;
    bool throughServer;
  } cases[] = {
      {"dbhost:/var/lib/firebird/data/LAB.FDB", true},
      {"127.0.0.1/3051:/data/lab.fdb", true},
      {"dbhost:LAB", true},  // an alias on that server
      {"inet://dbhost/LAB", true},
      {":/opt/korvato/data/lab.fdb", false},  // the embedded default
      {"/opt/korvato/data/lab.fdb", false},
      {"/data/odd:name.fdb", false},
      {"data/lab.fdb", false},
  };
  for (const Case& c : cases) {
    platform::firebird::Database db(c.connectionString);
    EXPECT_EQ(db.throughServer(), c.throughServer) << c.connectionString;
  }
}

// A config line with a line break would carry a second setting unseen: the
// settings are refused, by checkSettings and by the attach itself.
TEST(ClientSettings, AConfigLineHoldsOneSetting) {
  testing_support::FirebirdTestDb file;
  platform::firebird::Database one(file.connectionString(), {"user_name=SYSDBA", "config=WireCrypt = Enabled"});
  EXPECT_NO_THROW(one.checkSettings());
  EXPECT_NO_THROW(one.open());
  for (const char* line : {"config=WireCrypt = Enabled\nAuthClient = Legacy_Auth",
                           "isc_dpb_config=AuthClient = Srp\rWireCrypt = Disabled"}) {
    platform::firebird::Database two(file.connectionString(), {"user_name=SYSDBA", line});
    EXPECT_THROW(two.checkSettings(), platform::firebird::Error) << line;
    EXPECT_THROW(two.open(), platform::firebird::Error) << line;
    EXPECT_FALSE(two.connected());
  }
}

TEST(ClientSettings, ADatabaseIsCreatedInTheDialectAskedFor) {
  for (const char* dialect : {"1", "3"}) {
    testing_support::FirebirdTestDb file(dialect);
    platform::firebird::Database db(file.connectionString(), {"user_name=SYSDBA"});
    db.open();
    EXPECT_EQ(db.sqlDialect(), static_cast<unsigned>(std::stoi(dialect)));
  }
  platform::firebird::Database bad(":/nonexistent/x.fdb", {"sql_dialect=2"});
  EXPECT_THROW(bad.createDatabase(), platform::firebird::Error);
}

}  // namespace
