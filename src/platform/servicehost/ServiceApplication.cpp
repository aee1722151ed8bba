/*
 * Runs a service module in one of three roles chosen by the switches: install writes a unit file
 * and calls onAfterInstall, uninstall removes the unit file, and otherwise the service runs. While
 * running, a signal thread queues control codes and a service thread calls onStart, then
 * onExecute, whose processRequests pops the codes and dispatches them. The terminated flag of
 * ServiceThread ends the default onExecute loop. Every handler runs through runReporting, which
 * turns an escaping exception into a system report and a false result.
 */
#include "platform/servicehost/ServiceApplication.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/StandardOutput.h"
#include "platform/SystemReport.h"
#include "platform/servicehost/ControlSignals.h"
#include "platform/servicehost/StatusNotifier.h"
#include "platform/servicehost/Switches.h"
#include "platform/servicehost/SystemdUnit.h"

namespace platform::servicehost {
namespace {

// Rethrows the exception being handled, so it must be called only inside a catch block; a
// std::exception gives its what(), anything else gives "unknown error".
std::string currentErrorText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The success line of an install or uninstall. The work is done when it is
// written, so a lost line does not turn the exit status into a failure; the
// system report says that it was done and that its line was lost.
void printSuccessLine(const ServiceSettings& settings, const std::string& text) {
  try {
    platform::writeStandardOutput(text + "\n");
  } catch (const platform::OutputLost& e) {
    // Only OutputLost is caught here; any other exception from the write still escapes.
    platform::reportToSystem(settings.name, text + "; the line was lost on the standard output (" + e.what() + ")");
  }
}

// Runs `action`. An error that escapes it is reported under the service
// name as `prefix` followed by the error's text, and the answer is false.
template <class Action>
bool runReporting(const ServiceSettings& settings, const std::string& prefix, Action&& action) {
  try {
    action();
    return true;
  } catch (...) {
    platform::reportToSystem(settings.name, prefix + currentErrorText());
    return false;
  }
}

// The same for a handler of the service's life cycle:
// "Service failed on <event>: <message>".
template <class Handler>
bool runHandler(const ServiceSettings& settings, const std::string& event, Handler&& handler) {
  return runReporting(settings, "Service failed on " + event + ": ", std::forward<Handler>(handler));
}

}  // namespace

// --- service thread ----------------------------------------------------------

void Service::onExecute(ServiceThread& thread) {
  while (!thread.terminated()) thread.processRequests(true);
}

// Only references are kept, so the service, queue and settings must outlive the ServiceThread, as
// they do in serviceThreadMain.
ServiceThread::ServiceThread(Service& service, ControlQueue& queue, const ServiceSettings& settings)
    : service_(service), queue_(queue), settings_(settings) {}

void ServiceThread::processRequests(bool waitForRequest) {
  if (terminated_) return;
  if (waitForRequest) {
    handle(nextRequest());
    return;
  }
  // Draining stops as soon as a stop or shutdown terminates the thread, which leaves later codes
  // in the queue.
  while (!terminated_) {
    auto code = queue_.tryPop();
    if (!code) return;
    handle(*code);
  }
}

ControlCode ServiceThread::nextRequest() {
  for (;;) {
    if (auto code = queue_.waitPopFor(kIdleInterval)) return *code;
    // An onIdle failure is reported but not recorded in handlerFailed_, so it does not change the
    // exit code.
    runHandler(settings_, "idle", [&] { service_.onIdle(); });
  }
}

void ServiceThread::handle(ControlCode code) {
  switch (code) {
    case ControlCode::Stop: stop(); break;
    case ControlCode::Pause: pause(); break;
    case ControlCode::Continue: break;  // not paused: nothing to resume
    case ControlCode::Shutdown: shutdown(); break;
  }
}

void ServiceThread::stop() {
  reportStatus(ServiceStatus::StopPending);
  // stopped starts true: a handler that leaves it unchanged accepts the stop, and one that sets it
  // false keeps the service running and reports Running again.
  bool stopped = true;
  if (!runHandler(settings_, "stop", [&] { service_.onStop(stopped); })) {
    handlerFailed_ = true;
    stopped = true;  // the service manager ends the process anyway
  }
  if (stopped) terminated_ = true;
  else reportStatus(ServiceStatus::Running);
}

void ServiceThread::pause() {
  reportStatus(ServiceStatus::Paused);
  // While paused, this loop takes requests instead of the caller; a second Pause is ignored, and
  // only Continue, an accepted stop or a shutdown leaves the loop.
  for (;;) {
    switch (nextRequest()) {
      case ControlCode::Continue: reportStatus(ServiceStatus::Running); return;
      case ControlCode::Stop:
        stop();
        if (terminated_) return;
        reportStatus(ServiceStatus::Paused);  // stop refused: still paused
        break;
      case ControlCode::Shutdown: shutdown(); return;
      case ControlCode::Pause: break;
    }
  }
}

void ServiceThread::shutdown() {
  reportStatus(ServiceStatus::StopPending);
  terminated_ = true;
}

// --- application -------------------------------------------------------------

ServiceApplication::ServiceApplication(ServiceSettings settings) : settings_(std::move(settings)) {}

void ServiceApplication::createModule(Service& service) {
  // The result is ignored: a failing onCreate is reported and the program goes on.
  runReporting(settings_, "Error: ", [&] { service.onCreate(); });
}

int ServiceApplication::run(Service& service, const std::vector<std::string>& args) {
  Switches switches = parseSwitches(args);
  // Both switches at once give exit code 2; SILENT without INSTALL or UNINSTALL has no effect and
  // the service runs.
  if (switches.install && switches.uninstall) {
    platform::reportToSystem(settings_.name, "INSTALL and UNINSTALL cannot be given together");
    return kExitUsage;
  }
  if (switches.install) return install(service, switches.silent);
  if (switches.uninstall) return uninstall(switches.silent);
  return runService(service);
}

int ServiceApplication::install(Service& service, bool silent) {
  UnitLocation location = unitLocation(settings_);
  if (!runReporting(settings_, "Service installation failed: ",
                    [&] {
                      std::string exe = platform::executablePath();
                      std::string folder = platform::folderOf(exe);
                      std::optional<UnitAccount> account = folderOwnerAccount(folder + settings_.accountFolder);
                      // Root steps are added only when the account folder has a non-root owner
                      // while root owns the executable's folder; for example, a root-owned program
                      // folder with a subfolder owned by svc runs as svc with root steps.
                      bool rootSteps = account && !folderOwnerAccount(folder);
                      installUnit(location, unitFileText(settings_, exe, account, rootSteps));
                    }))
    return kExitFailure;
  if (!runHandler(settings_, "after install", [&] { service.onAfterInstall(); })) {
    // An onAfterInstall failure removes the unit again; a failing removal gets its own report, and
    // either way the install is reported as failed with exit code 1.
    runReporting(settings_, "Service removal failed: ", [&] { uninstallUnit(location); });
    platform::reportToSystem(settings_.name, "Service installation failed");
    return kExitFailure;
  }
  if (!silent)
    printSuccessLine(settings_, "Service " + settings_.name + " installed successfully (" + location.filePath + ")" +
                                    (location.useSystemctl ? ""
                                                           : "; not enabled through systemctl: systemd is not running "
                                                             "or the unit folder is not the system's"));
  return kExitSuccess;
}

int ServiceApplication::uninstall(bool silent) {
  UnitLocation location = unitLocation(settings_);
  if (!runReporting(settings_, "Service removal failed: ", [&] { uninstallUnit(location); })) return kExitFailure;
  if (!silent)
    printSuccessLine(settings_, "Service " + settings_.name + " uninstalled successfully (" + location.filePath + ")");
  return kExitSuccess;
}

int ServiceApplication::runService(Service& service) {
  blockControlSignals();  // already done in main; harmless again, needed before the threads below
  ControlQueue queue;
  // The queue is declared before the signal thread, so at return the signal thread is stopped and
  // joined before the queue it pushes to is destroyed.
  SignalThread signals(queue);
  int exitCode = kExitFailure;
  // exitCode is written by the service thread and read only after join, which orders the write
  // before the read.
  std::thread serviceThread([&] { exitCode = serviceThreadMain(service, queue); });
  serviceThread.join();
  return exitCode;
}

int ServiceApplication::serviceThreadMain(Service& service, ControlQueue& queue) {
  reportStatus(ServiceStatus::StartPending);
  bool started = true;
  std::string escaped;
  if (!runHandler(settings_, "start", [&] {
        // The text is captured before the rethrow, so the status line can show the escaped error
        // while runHandler still reports it.
        try {
          service.onStart(started);
        } catch (...) {
          escaped = currentErrorText();
          throw;
        }
      }))
    started = false;
  if (!started) {
    // The last status line stays what systemctl status shows: why.
    std::string why = escaped.empty() ? service.startFailure() : escaped;
    reportStatusText(why.empty() ? "Not started" : "Not started: " + why);
    return kExitFailure;
  }
  reportStatus(ServiceStatus::Running);
  ServiceThread thread(service, queue, settings_);
  bool failed = !runHandler(settings_, "execute", [&] { service.onExecute(thread); });
  // When onExecute returned or threw without a stop or shutdown, StopPending is reported here, so
  // Stopped always follows a stop-pending status.
  if (!thread.terminated()) reportStatus(ServiceStatus::StopPending);
  reportStatus(ServiceStatus::Stopped);
  // An error escaping onExecute, or a handler that failed while requests were handled, gives exit
  // code 1.
  return failed || thread.handlerFailed() ? kExitFailure : kExitSuccess;
}

}  // namespace platform::servicehost
