// Against the private Firebird server on 127.0.0.1 that the test script
// starts (scripts/firebird-server.sh) on a port of its own; skipped when no
// server password is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "DbTestSupport.h"
#include "db/UMyDB.h"
#include "platform/UniqueFd.h"
#include "support/FirebirdTestDb.h"

namespace {

using testing_support::entriesStartingWith;
using testing_support::FirebirdTestDb;
using testing_support::ServiceContext;

// Tests that use the server hold this lock shared; the test that stops the
// server holds it exclusively, so it never pulls the server from under
// another test process. One lock per server port.
class ServerLock {
 public:
  // The lock file is named after the server port, so tests against servers on different ports
  // never wait on each other. It is created if absent, and O_CLOEXEC keeps the descriptor out of
  // child processes such as the server script.
  explicit ServerLock(bool exclusive)
      : fd_(::open(("/tmp/zuri-firebird-server-" + testing_support::firebirdServerPort() + ".lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    // The lock is taken only when fd_ tests true. flock blocks here: a shared request waits for an
    // exclusive holder to leave, and an exclusive request waits for every shared holder to leave.
    if (fd_) ::flock(fd_.get(), exclusive ? LOCK_EX : LOCK_SH);
  }

 private:
  // A flock lock belongs to the open file description, so it ends when this descriptor is closed
  // at the end of the test's scope.
  platform::UniqueFd fd_;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    password = testing_support::firebirdServerPassword();
    // The skip comes before any table is made, so a run without a server leaves the test database
    // untouched.
    if (password.empty()) GTEST_SKIP() << "ZURI_FB_SERVER_PASSWORD is not set: no test server";
    ASSERT_FALSE(testing_support::firebirdServerPort().empty()) << "ZURI_FB_SERVER_PORT is not set";
    // Each test starts with table t holding one row, which the tests below count as a record count
    // of 1.
    db.exec({"create table t (id integer)", "insert into t values (1)"});
  }
  std::string remote() const { return testing_support::firebirdServerAddress() + ":" + db.path(); }
  // Runs the server script with "start" or "stop" and returns its exit status; callers assert that
  // it is 0.
  static int server(const std::string& command) {
    return testing_support::runShell(testing_support::sourcePath("scripts/firebird-server.sh") + " " + command);
  }
  std::string password;
  ServiceContext context;
  FirebirdTestDb db;
};

TEST_F(ServerTest, RemoteConnectionWorksAndAWrongPasswordIsReported) {
  // The lock is shared, so tests in other processes may use the server at the same time, but the
  // stopping test waits for them.
  ServerLock lock(false);
  TMyDB good(remote(), "SYSDBA", password, context.basePath());
  EXPECT_TRUE(good.isOK());
  EXPECT_EQ(good.SelectSQL("select id from t")->recordCount(), 1);

  TMyDB wrong(remote(), "SYSDBA", password + "-wrong", context.basePath());
  EXPECT_FALSE(wrong.isOK());
  std::string log = context.serviceLog();
  EXPECT_EQ(entriesStartingWith(log, "TMyDB.isOK() -> Erro: Your user name and password are not defined"), 1)
      << log;
}

TEST_F(ServerTest, UnknownDatabasePathIsReported) {
  ServerLock lock(false);
  std::string missing = db.folder() + "missing.fdb";
  TMyDB other(testing_support::firebirdServerAddress() + ":" + missing, "SYSDBA", password, context.basePath());
  EXPECT_FALSE(other.isOK());
  std::string log = context.serviceLog();
  EXPECT_EQ(entriesStartingWith(log, "TMyDB.isOK() -> Erro: "), 1);
  EXPECT_NE(log.find(missing), std::string::npos) << log;
}

TEST_F(ServerTest, ServerStoppedMidwayGivesErrorsAndTheNextUseReconnects) {
  // The lock is exclusive, so no other test process is using the server while it is stopped.
  ServerLock lock(true);
  TMyDB myDB(remote(), "SYSDBA", password, context.basePath());
  ASSERT_EQ(myDB.SelectSQL("select id from t")->recordCount(), 1);

  ASSERT_EQ(server("stop"), 0);
  // Each kind of use fails in its own way: SelectSQL throws, run returns null, salvar returns
  // false, and isOK returns false with exactly one logged error.
  EXPECT_THROW(myDB.SelectSQL("select id from t"), platform::firebird::Error);
  EXPECT_EQ(myDB.run("insert into t values (2)"), nullptr);
  auto writer = myDB.newExecBD();
  writer->tabela = "t";
  writer->campos.emplace_back("id", platform::firebird::Variant(3), true, false);
  EXPECT_FALSE(writer->salvar(true));
  EXPECT_FALSE(myDB.isOK());
  EXPECT_EQ(entriesStartingWith(context.serviceLog(), "TMyDB.isOK() -> Erro: "), 1);

  // After the restart, the same TMyDB object, not a new one, must answer again.
  ASSERT_EQ(server("start"), 0);
  EXPECT_TRUE(myDB.isOK());
  EXPECT_EQ(myDB.SelectSQL("select id from t")->recordCount(), 1);
}

}  // namespace
