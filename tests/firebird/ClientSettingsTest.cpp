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
    fb::Database db;
    db.setConnectionString(c.connectionString);
    EXPECT_EQ(db.throughServer(), c.throughServer) << c.connectionString;
  }
}

TEST(ClientSettings, AConfigLineHoldsOneSetting) {
  fb::Database db;
  db.setParams({"user_name=SYSDBA", "config=WireCrypt = Enabled"});
  EXPECT_THROW(db.setParams({"config=WireCrypt = Enabled\nAuthClient = Legacy_Auth"}), fb::Error);
  EXPECT_THROW(db.setParams({"isc_dpb_config=AuthClient = Srp\rWireCrypt = Disabled"}), fb::Error);
  EXPECT_EQ(db.params().size(), 2u);  // the old lines stay
}

TEST(ClientSettings, ADatabaseIsCreatedInTheDialectAskedFor) {
  for (const char* dialect : {"1", "3"}) {
    testing_support::FirebirdTestDb file(dialect);
    fb::Database db;
    db.setConnectionString(file.connectionString());
    db.setParams({"user_name=SYSDBA"});
    db.open();
    EXPECT_EQ(db.sqlDialect(), static_cast<unsigned>(std::stoi(dialect)));
  }
  fb::Database bad;
  EXPECT_THROW(
      {
        bad.setConnectionString(":/nonexistent/x.fdb");
        bad.setParams({"sql_dialect=2"});
        bad.createDatabase();
      },
      fb::Error);
}

}  // namespace
