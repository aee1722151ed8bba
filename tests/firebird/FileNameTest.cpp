// Database files in folders whose names are not ASCII, through the embedded
// engine, under the locales a laboratory's machine runs with.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "support/FirebirdTestDb.h"
#include "support/LocaleScope.h"
#include "support/TempDir.h"

namespace {

TEST(DatabaseFileName, AccentedFolderOpensUnderEveryLocale) {
  testing_support::TempDir dir;
  for (const char* locale : {"C", "C.UTF-8", "pt_BR.UTF-8"}) {
    SCOPED_TRACE(locale);
    testing_support::LocaleScope scope(locale);
    const std::string folder = dir / (std::string("Laboratório São João ") + locale);
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/Laboratório.fdb";
    {
      platform::firebird::Database db(path, {"user_name=SYSDBA"});
      ASSERT_NO_THROW(db.createDatabase());
    }
    // The file carries the name's own bytes (not a transliteration of them).
    EXPECT_TRUE(std::filesystem::is_regular_file(path));

    testing_support::FirebirdTestDb::Connection conn(":" + path);
    platform::firebird::Query query(conn.db);
    query.setSQL("select mon$database_name from mon$database");
    ASSERT_NO_THROW(query.open());
    ASSERT_FALSE(query.eof());
    EXPECT_EQ(query.field(0).asText(), path);
    conn.db.close();
    EXPECT_FALSE(conn.db.connected());
  }
}

}  // namespace
