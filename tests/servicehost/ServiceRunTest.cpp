// The service run in this process: signals sent to the process reach the
// service thread as control codes; sd_notify reports are read from a
// notification socket as systemd would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <stdexcept>

#include "platform/servicehost/ControlSignals.h"
#include "platform/servicehost/ServiceApplication.h"
#include "support/NotifySocket.h"

using namespace platform::servicehost;
using namespace std::chrono_literals;

namespace {

// Upper bound for every wait on the service thread or a notification socket, so a hung service
// fails the test instead of blocking it.
constexpr auto kTimeout = 20s;

// Records the order of handler calls under a mutex, because the handlers run on the application's
// thread while the test thread reads events().
class Recorder : public Service {
 public:
  enum class StartMode { Start, Refuse, Throw };
  explicit Recorder(StartMode mode = StartMode::Start) : mode_(mode) {}

  // Start sets started; Refuse leaves it false and makes startFailure() answer "no database";
  // Throw throws before started is assigned.
  void onStart(bool& started) override {
    add("start");
    if (mode_ == StartMode::Throw) throw std::runtime_error("boom");
    started = mode_ == StartMode::Start;
    if (!started) failure_ = "no database";
  }
  void onExecute(ServiceThread& thread) override {
    add("execute");
    Service::onExecute(thread);
  }
  void onStop(bool& stopped) override {
    add("stop");
    // Post-decrement: after refuseStops(1), the first call sees 1 and answers false, the second
    // sees 0 and answers true, so exactly one stop is refused.
    stopped = refusedStops_-- <= 0;
  }
  void refuseStops(int count) { refusedStops_ = count; }
  std::string startFailure() const override { return failure_; }

  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }

  StartMode mode_;
  std::string failure_;
  int refusedStops_ = 0;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Runs the application on a thread of its own (which inherits the blocked
// control signals) and ends it by a shutdown signal if a test leaves it running.
class ServiceRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mask must be set here, before start() creates the application's thread, because that
    // thread inherits it.
    blockControlSignals();
    ::setenv("NOTIFY_SOCKET", notify.path().c_str(), 1);
  }
  void TearDown() override {
    // Only a run that was started and has not ended is shut down. SIGPWR maps to Shutdown, which
    // skips the stop handler, so it ends even a service that refuses stops.
    if (running_.valid() && running_.wait_for(0s) != std::future_status::ready) {
      ::kill(::getpid(), SIGPWR);
      if (running_.wait_for(kTimeout) != std::future_status::ready) std::abort();  // a hung service thread
    }
    ::unsetenv("NOTIFY_SOCKET");
  }

  void start(Service& service) {
    // The service is captured by reference, so it must outlive the run; each test waits for the
    // end through exitCode() or TearDown.
    running_ = std::async(std::launch::async, [this, &service] { return app.run(service, {}); });
  }
  int exitCode() {
    if (running_.wait_for(kTimeout) != std::future_status::ready) {
      ADD_FAILURE() << "the service did not end";
      return -1;
    }
    // A std::future gives its value once; exitCode() may be called only once per start().
    return running_.get();
  }
  void send(int sig) { ::kill(::getpid(), sig); }
  void expectNotified(const std::string& line) { EXPECT_TRUE(notify.waitFor(line, kTimeout)) << line; }

  testing_support::NotifySocket notify;
  ServiceApplication app{{"KorvatoTeste", "Korvato (Teste)"}};

 private:
  std::future<int> running_;
};

struct Step {
  int signal;
  std::string reply;  // the status line the service reports once it has handled the signal
};

struct Case {
  std::string name;
  std::vector<Step> steps;
  std::vector<std::string> events;
};

// Each case sets a fresh socket as NOTIFY_SOCKET, so status lines left from the previous case
// cannot satisfy a wait.
TEST_F(ServiceRun, ControlSignals) {
  const std::vector<Case> cases = {
      {"SIGTERM stops", {{SIGTERM, "STATUS=Stopped"}}, {"start", "execute", "stop"}},
      {"SIGINT stops", {{SIGINT, "STATUS=Stopped"}}, {"start", "execute", "stop"}},
      {"SIGPWR shuts down without the stop handler", {{SIGPWR, "STATUS=Stopped"}}, {"start", "execute"}},
      {"pause, continue, stop",
       {{SIGUSR1, "STATUS=Paused"}, {SIGUSR2, "STATUS=Running"}, {SIGTERM, "STATUS=Stopped"}},
       {"start", "execute", "stop"}},
      {"a stop while paused is accepted",
       {{SIGUSR1, "STATUS=Paused"}, {SIGTERM, "STATUS=Stopped"}},
       {"start", "execute", "stop"}},
      {"a shutdown while paused skips the stop handler",
       {{SIGUSR1, "STATUS=Paused"}, {SIGPWR, "STATUS=Stopped"}},
       {"start", "execute"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::NotifySocket socket;
    ::setenv("NOTIFY_SOCKET", socket.path().c_str(), 1);
    Recorder service;
    start(service);
    // Signals are sent only after READY=1, so they reach a service that has finished onStart.
    ASSERT_TRUE(socket.waitFor("READY=1", kTimeout));
    for (const auto& step : c.steps) {
      send(step.signal);
      // The next signal is sent only once this one's status line has arrived, so each signal is
      // handled before the next.
      EXPECT_TRUE(socket.waitFor(step.reply, kTimeout)) << step.reply;
    }
    EXPECT_EQ(exitCode(), kExitSuccess);
    EXPECT_EQ(service.events(), c.events);
  }
}

TEST_F(ServiceRun, ReportsEachPhaseToSystemd) {
  Recorder service;
  start(service);
  expectNotified("STATUS=Starting");
  expectNotified("READY=1");
  send(SIGTERM);
  expectNotified("STOPPING=1");
  expectNotified("STATUS=Stopped");
  EXPECT_EQ(exitCode(), kExitSuccess);
}

TEST_F(ServiceRun, ARefusedStopKeepsTheServiceRunning) {
  Recorder service;
  service.refuseStops(1);
  start(service);
  expectNotified("READY=1");
  send(SIGTERM);
  // The refused stop leaves the service reporting Running. The second SIGTERM finds refusedStops_
  // at 0 and stops, hence two stop events.
  expectNotified("STATUS=Running");
  send(SIGTERM);
  expectNotified("STATUS=Stopped");
  EXPECT_EQ(exitCode(), kExitSuccess);
  EXPECT_EQ(service.events(), (std::vector<std::string>{"start", "execute", "stop", "stop"}));
}

TEST_F(ServiceRun, NotStartedMeansNoExecuteAndAFailedExit) {
  for (auto mode : {Recorder::StartMode::Refuse, Recorder::StartMode::Throw}) {
    SCOPED_TRACE(mode == Recorder::StartMode::Throw ? "start handler throws" : "start refused");
    testing_support::NotifySocket socket;
    ::setenv("NOTIFY_SOCKET", socket.path().c_str(), 1);
    Recorder service(mode);
    // stderr is captured around the whole run, because only the throwing mode may write to it.
    testing::internal::CaptureStderr();
    start(service);
    int code = exitCode();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kExitFailure);
    EXPECT_EQ(service.events(), std::vector<std::string>{"start"});
    // The last status line says why the service did not start.
    EXPECT_TRUE(socket.waitFor(mode == Recorder::StartMode::Throw ? "STATUS=Not started: boom"
                                                                  : "STATUS=Not started: no database",
                               kTimeout));
    // No message at all may carry READY=1: a service that did not start never reports readiness.
    for (const auto& m : socket.messages()) EXPECT_EQ(m.find("READY=1"), std::string::npos) << m;
    // A refusal is reported only through the status line; a thrown error also reaches stderr,
    // prefixed with the service name.
    if (mode == Recorder::StartMode::Throw)
      EXPECT_NE(err.find("KorvatoTeste: Service failed on start: boom"), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
  }
}

// createModule is called directly on the test thread, with no service thread started; the
// exception must not escape it, and its text must reach stderr.
TEST_F(ServiceRun, ErrorsEscapingCreateAreReportedAndSwallowed) {
  struct Failing : Service {
    void onCreate() override { throw std::runtime_error("no context"); }
  } service;
  testing::internal::CaptureStderr();
  app.createModule(service);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("KorvatoTeste: Error: no context"), std::string::npos);
}

TEST(ControlSignals, Codes) {
  EXPECT_EQ(controlCodeOf(SIGTERM), ControlCode::Stop);
  EXPECT_EQ(controlCodeOf(SIGINT), ControlCode::Stop);
  EXPECT_EQ(controlCodeOf(SIGUSR1), ControlCode::Pause);
  EXPECT_EQ(controlCodeOf(SIGUSR2), ControlCode::Continue);
  EXPECT_EQ(controlCodeOf(SIGPWR), ControlCode::Shutdown);
  // SIGHUP maps to Stop as well, while SIGQUIT maps to no control code at all.
  EXPECT_EQ(controlCodeOf(SIGHUP), ControlCode::Stop);
  EXPECT_EQ(controlCodeOf(SIGQUIT), std::nullopt);
}

}  // namespace
