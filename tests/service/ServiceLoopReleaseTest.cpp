// The service's own loop releases the statements a save prepared, so that
// another connection (a laboratory program's upgrade) can alter or drop the
// table while the service runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "db/UConfigDB.h"
#include "platform/servicehost/ControlSignals.h"
#include "platform/servicehost/ServiceApplication.h"
#include "service/UGlobal.h"
#include "service/UPrincipal.h"
#include "support/ContextFixture.h"
#include "support/FirebirdTestDb.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FirebirdTestDb;
using testing_support::succeedsWithin;

// The service run in this process on the test's database: its start saves
// a setting (on the service thread), then its loop waits for requests.
class SavingService : public TKorvatoZurivezazoro {
 public:
  void onStart(bool& started) override {
    ServiceStart(started);
    if (started) global->configDB->save("REUSO", "1", false);
    saved = started;
  }
  std::atomic<bool> saved{false};
};

// The control signals blocked before any thread of the test (Firebird's
// included) starts, so that only the service's signal thread takes them.
struct ControlSignalsBlocked {
  ControlSignalsBlocked() { platform::servicehost::blockControlSignals(); }
};
class ServiceLoopTest : public ControlSignalsBlocked, public ContextTest {
 protected:
  FirebirdTestDb fdb;
};

TEST_F(ServiceLoopTest, TheServiceLoopReleasesWhatASavePrepared) {
  fdb.exec({"create table cbd_configuracoesBD (cbd_dsc varchar(100), cbd_vlr varchar(255), "
            "cbd_vlr_blb blob sub_type text)"});
  testing_support::writeBytes(dir / "config.xml", "<Configuracoes><BancoLocal Servidor=\"\" Banco=\"" + fdb.path() +
                                                      "\" Usuario=\"SYSDBA\"/></Configuracoes>");
  SavingService service;
  platform::servicehost::ServiceApplication app(TKorvatoZurivezazoro::settings());
  auto running = std::async(std::launch::async, [&] { return app.run(service, {}); });
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!service.saved && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(service.saved);
  EXPECT_EQ(fdb.count("cbd_configuracoesBD where cbd_dsc = 'REUSO'"), 1);

  // The load at the start and the save prepared statements on the table;
  // while the service runs, its loop frees them within the idle time.
  EXPECT_EQ(succeedsWithin(fdb, "alter table cbd_configuracoesBD add extra integer", 2s), "");
  EXPECT_EQ(succeedsWithin(fdb, "drop table cbd_configuracoesBD", 2s), "");

  ::kill(::getpid(), SIGTERM);
  ASSERT_EQ(running.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(running.get(), 0);
}

}  // namespace
