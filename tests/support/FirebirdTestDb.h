#pragma once
// A fresh Firebird database file per test, created through the embedded
// engine in a temporary folder, with helpers to set it up. Header-only: the
// test folders that use it link the Firebird components themselves.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "support/TempDir.h"

namespace testing_support {

// The laboratory's settings table, as the tests of the settings table and of
// the database start create it.
inline const std::string kSettingsTableSql =
    "create table cbd_configuracoesBD (cbd_dsc varchar(100) not null, cbd_vlr varchar(1000), "
    "cbd_vlr_blb blob sub_type text)";

// The SQL dialect of the test databases: 3, or 1 when the run sets
// ZURI_TEST_SQL_DIALECT=1 (the builder and writer tests run once more so,
// on databases like the laboratories' oldest).
inline std::string testSqlDialect() {
  const char* d = std::getenv("ZURI_TEST_SQL_DIALECT");
  return d && std::string(d) == "1" ? "1" : "3";
}

class FirebirdTestDb {
 public:
  explicit FirebirdTestDb(const std::string& sqlDialect = testSqlDialect()) : path_(dir_ / "test.fdb") {
    platform::firebird::Database db(path_, {"user_name=SYSDBA", "sql_dialect=" + sqlDialect});
    db.createDatabase();
  }
  const std::string& path() const { return path_; }
  const std::string& folder() const { return dir_.path(); }
  // The embedded default form of the connection string.
  std::string connectionString() const { return ":" + path_; }

  // Runs each statement in its own committed transaction.
  void exec(const std::vector<std::string>& statements) const {
    platform::firebird::Database db(path_, {"user_name=SYSDBA"});
    for (const std::string& sql : statements) {
      platform::firebird::Query q(db);
      q.setSQL(sql);
      q.execute();
      db.defaultTransaction().commit();
    }
  }

  // A connection to this database; tr is its default transaction.
  struct Connection {
    platform::firebird::Database db;
    platform::firebird::Transaction& tr = db.defaultTransaction();
    explicit Connection(const std::string& connectionString, std::vector<std::string> params = {"user_name=SYSDBA"})
        : db(connectionString, std::move(params)) {}
  };

  // select count(*) from `from` (a table and any where clause) on a
  // connection of its own: what has been committed.
  int64_t count(const std::string& from) const {
    Connection c(connectionString());
    platform::firebird::Query q(c.db);
    q.setSQL("select count(*) from " + from);
    q.open();
    return q.field(0).integer();
  }

 private:
  TempDir dir_;
  std::string path_;
};

// The private Firebird server on 127.0.0.1 that the test script starts
// (scripts/firebird-server.sh): its SYSDBA password and its port, empty when
// no server was started for this run.
inline std::string firebirdServerPassword() {
  const char* p = std::getenv("ZURI_FB_SERVER_PASSWORD");
  return p ? p : "";
}
inline std::string firebirdServerPort() {
  const char* p = std::getenv("ZURI_FB_SERVER_PORT");
  return p ? p : "";
}
// The server part of a connection string that reaches that server.
inline std::string firebirdServerAddress() { return "127.0.0.1/" + firebirdServerPort(); }

// One of the private servers that the test script starts, from its
// variables: profile "" is that one (ZURI_FB_SERVER_*); "LEGACY" and
// "HARDENED" are the servers set up otherwise beside it
// (scripts/firebird-server.sh start legacy|hardened: ZURI_FB_LEGACY_SERVER_*,
// ZURI_FB_HARDENED_SERVER_*).
struct FirebirdServer {
  std::string profile, password, port;
  bool started() const { return !password.empty() && !port.empty(); }
  std::string address() const { return "127.0.0.1/" + port; }
};
inline FirebirdServer firebirdServer(const std::string& profile) {
  auto variable = [&](const std::string& name) {
    std::string prefix = profile.empty() ? "ZURI_FB_SERVER_" : "ZURI_FB_" + profile + "_SERVER_";
    const char* v = std::getenv((prefix + name).c_str());
    return std::string(v ? v : "");
  };
  return {profile, variable("PASSWORD"), variable("PORT")};
}

// Tries `sql` on a connection of its own until it succeeds or `limit` has
// passed; the last error, or empty on success. Each try waits up to 1 s for
// the table's lock, as an upgrade's script does: a connection that has used
// the table gives it up on request unless a prepared statement holds it.
inline std::string succeedsWithin(const FirebirdTestDb& fdb, const std::string& sql, std::chrono::milliseconds limit) {
  FirebirdTestDb::Connection other(fdb.connectionString());
  platform::firebird::TransactionOptions waiting;
  waiting.lockWait = platform::firebird::LockWait::upTo(std::chrono::seconds(1));
  other.tr.setOptions(waiting);
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    try {
      platform::firebird::Query q(other.db);
      q.setSQL(sql);
      q.execute();
      other.tr.commit();
      return {};
    } catch (const std::exception& e) {
      if (other.tr.inTransaction()) other.tr.rollback();
      if (std::chrono::steady_clock::now() >= deadline) return e.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace testing_support
