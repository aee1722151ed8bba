#pragma once
// The service framework: a service module (a class derived from Service)
// run by a ServiceApplication.
//
//   program entry (main thread)   ServiceApplication::createModule -> onCreate
//                                 ServiceApplication::run:
//     /INSTALL                      unit file written, onAfterInstall
//     /UNINSTALL                    unit file removed
//     no switch                     runs the service in the foreground:
//   service thread                  onStart(started); onExecute if started
//                                   stays true; requests handled there
//   signal thread                   control signals -> queued control codes
//
// Control requests, handled on the service thread by processRequests:
//   stop      status "stop pending", onStop(stopped); when stopped stays
//             true the service thread is told to terminate
//   pause     status "paused"; the service thread waits inside
//             processRequests until continue. A stop or shutdown that
//             arrives while paused is handled as it would be when running
//             (a stop runs onStop and ends the service); another pause is
//             ignored.
//   continue  status "running"; ignored when not paused
//   shutdown  the service thread is told to terminate; onStop is not called
// While the service thread waits for a request (running or paused), it
// runs onIdle after every kIdleInterval without one.
//
// Errors that escape a handler are reported to syslog (the journal) and
// stderr under the service name: escaping onCreate they are the program's
// general error report and the entry goes on; escaping onStart they leave
// the service not started; escaping onAfterInstall they undo the install,
// which then fails; escaping onStop the stop is still accepted.
#include <chrono>
#include <string>
#include <vector>

#include "platform/servicehost/ControlQueue.h"
#include "platform/servicehost/ServiceSettings.h"

namespace platform::servicehost {

class Service;

// How long the service thread waits for a request before it runs onIdle.
inline constexpr std::chrono::milliseconds kIdleInterval{250};

// The service thread as the execute handler sees it.
class ServiceThread {
 public:
  ServiceThread(Service& service, ControlQueue& queue, const ServiceSettings& settings);
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  // True once a stop or shutdown has told the thread to end.
  bool terminated() const { return terminated_; }
  // Handles control requests: with waitForRequest, waits for the next one
  // and handles it; without, handles those already queued (until the
  // thread is terminated) and returns.
  void processRequests(bool waitForRequest);
  // True when a handler failed while requests were handled.
  bool handlerFailed() const { return handlerFailed_; }

 private:
  // The next request; onIdle runs whenever kIdleInterval passes without one.
  ControlCode nextRequest();
  void handle(ControlCode code);
  void stop();
  void pause();
  void shutdown();

  Service& service_;
  ControlQueue& queue_;
  const ServiceSettings& settings_;
  bool terminated_ = false;
  bool handlerFailed_ = false;
};

// Base of a service module. Every handler has a default that does nothing,
// except onExecute, whose default handles requests until terminated.
class Service {
 public:
  virtual ~Service() = default;
  // Main thread, when the module is created.
  virtual void onCreate() {}
  // Main thread, after a successful install.
  virtual void onAfterInstall() {}
  // Service thread; `started` arrives true. The service runs only when it
  // is still true afterwards.
  virtual void onStart(bool& started) { (void)started; }
  // Why the last onStart left `started` false, for the service manager's
  // status line ("Not started: ..."); empty when there is nothing to say.
  virtual std::string startFailure() const { return {}; }
  // Service thread, while running. When it returns the service ends.
  virtual void onExecute(ServiceThread& thread);
  // Service thread, whenever it has waited kIdleInterval for a request
  // without one, while running or paused. An error that escapes it is
  // reported and the service goes on.
  virtual void onIdle() {}
  // Service thread, at a stop request; `stopped` arrives true, false
  // refuses the stop.
  virtual void onStop(bool& stopped) { (void)stopped; }
};

// Exit codes of ServiceApplication::run.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // install / uninstall failed, service not started, handler failed
inline constexpr int kExitUsage = 2;    // contradictory switches

class ServiceApplication {
 public:
  explicit ServiceApplication(ServiceSettings settings);

  const ServiceSettings& settings() const { return settings_; }

  // Runs the module's creation handler; an error that escapes it is
  // reported and swallowed.
  void createModule(Service& service);

  // Acts on the switches in `args` (argv without argv[0]): install,
  // uninstall, or run the service until it ends. Returns the exit code.
  // An install or uninstall says its success on stdout (unless SILENT); a
  // line the standard output cannot take keeps exit code 0, since the work is
  // done, and the system report gives the line with why it was lost.
  int run(Service& service, const std::vector<std::string>& args);

 private:
  int install(Service& service, bool silent);
  int uninstall(bool silent);
  int runService(Service& service);
  int serviceThreadMain(Service& service, ControlQueue& queue);

  ServiceSettings settings_;
};

}  // namespace platform::servicehost
