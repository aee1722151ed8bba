// Program entry of the service executable.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/StandardOutput.h"
#include "config/EnvironmentSettings.h"
#include "platform/SystemReport.h"
#include "platform/http/CurlGlobal.h"
#include "platform/servicefw/ControlSignals.h"
#include "platform/servicefw/ServiceApplication.h"
#include "platform/servicefw/Switches.h"
#include "service/DatabaseEngine.h"
#include "service/Installation.h"
#include "service/LogConsole.h"
#include "service/OperatorCommands.h"
#include "service/RootFooting.h"
#include "service/ServiceAccount.h"
#include "service/UGlobal.h"
#include "service/UPrincipal.h"
#include "service/UpdateStep.h"
#include "service/Version.h"
#include "web/PostCommand.h"

namespace {

// A switch of the program entry given with arguments it does not take.
int usageOf(const std::string& form) {
  platform::reportToSystem("Usage: zurivezazoro " + form);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a stop request that arrives while the process is still
  // setting up stays pending until the signal thread takes it, instead of
  // ending the process half-way through its start.
  sigset_t startMask = servicefw::blockControlSignals();

  // The locale of the environment (LANG, LC_*): messages of the C library
  // and the regional conventions follow it. Nothing of ours depends on it
  // being C: numbers are read and written with explicit separators, and
  // file names reach the database engine as UTF-8 under any locale.
  std::setlocale(LC_ALL, "");
  std::vector<std::string> args(argv + 1, argv + argc);
  // Every report of the process goes out under the service's name, the
  // first one included.
  platform::setReportIdentity(kServiceName);
  // A root run first makes sure that nothing it will read or run can be
  // changed by another user (service/RootFooting.h).
  const std::string exePath = platform::executablePath();
  const std::string basePath = platform::folderOf(exePath);
  if (::geteuid() == 0) {
    if (auto refusal = rootFootingRefusal(exePath)) {
      platform::reportToSystem(*refusal);
      return servicefw::kExitFailure;
    }
  }
  // The version needs nothing else: no configuration, no database.
  if (!args.empty() && args[0] == kVersionSwitch) {
    if (args.size() != 1) return usageOf(kVersionSwitch);
    try {
      platform::writeStandardOutput(std::string(versionText()) + "\n");
    } catch (const platform::OutputLost& e) {
      platform::reportToSystem(std::string("Error: ") + e.what());
      return servicefw::kExitFailure;
    }
    return 0;
  }

  // The environment is read here, once, and handed down from here; a value
  // that cannot be taken is kept as its reason for the part that uses it.
  const EnvironmentSettings settings = readEnvironmentSettings();
  const servicefw::ServiceSettings service = TKorvatoZurivezazoro::settings(settings);

  // libcurl's process-wide set-up, once, while no other thread exists; the
  // operator commands (--post) need it too.
  std::optional<platform::http::CurlGlobal> curl;
  try {
    curl.emplace();
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return servicefw::kExitFailure;
  }

  // The context (and with it the database attachment) ends with main, before
  // libcurl's clean-up and before the libraries' own static destructors run.
  struct ContextRelease {
    ~ContextRelease() { global.reset(); }
  } releaseContext;

  servicefw::Switches switches = servicefw::parseSwitches(args);
  const bool installing = switches.install || switches.uninstall;
  try {
    // The unit's steps around a self-update name the executable they act on
    // (they run from a copy of the program beside it); its footing counts too.
    if (!args.empty() && (args[0] == kUpdateStepSwitch || args[0] == kConfirmStepSwitch)) {
      if (args.size() > 2 || (args.size() == 2 && !args[1].starts_with("/")))
        return usageOf(args[0] + " [/ABSOLUTE/PATH/OF/THE/EXECUTABLE]");
      const std::string target = args.size() == 2 ? args[1] : exePath;
      if (::geteuid() == 0) {
        if (auto refusal = rootFootingRefusal(target)) {
          platform::reportToSystem(*refusal);
          return servicefw::kExitFailure;
        }
      }
      return args[0] == kUpdateStepSwitch ? runUpdateStep(target, settings) : runConfirmStep(target, settings);
    }
    if (!args.empty() && args[0] == kPrepareEngineSwitch) {
      if (args.size() != 1) return usageOf(kPrepareEngineSwitch);
      prepareEngineFolder(basePath, serviceAccount(basePath));
      platform::writeStandardOutput("OK: " + basePath + "firebird/ is ready for the service's user.\n");
      return 0;
    }
    // Everything else but the unit's own (un)installation is the service's
    // work: a root run does it as the service's user, so nothing it makes
    // locks that user out.
    if (!installing) actAsServiceAccount(basePath);
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return servicefw::kExitFailure;
  }

  // Operator commands keep the default signal actions (Ctrl-C ends them):
  // they run with the mask the process started with.
  if (isOperatorCommand(args)) ::pthread_sigmask(SIG_SETMASK, &startMask, nullptr);
  if (!args.empty() && args[0] == "--post") return runPostCommand({args.begin() + 1, args.end()}, settings);
  if (auto exitCode = runOperatorCommand(args, settings)) return *exitCode;

  // The service's own database connection: chosen while this is the only
  // thread (the choice is made through the environment). An installation
  // made by root prepares the engine folder for the service's user.
  if (!installing) chooseDatabaseEngine(basePath);
  if (switches.install) {
    try {
      prepareInstallation(basePath);
    } catch (const std::exception& e) {
      platform::reportToSystem(std::string("Service installation failed: ") + e.what());
      return servicefw::kExitFailure;
    }
  }

  // Still blocked, and no thread exists yet: every thread inherits the
  // blocked control signals, which only the framework's signal thread takes.

  // The service's log lines also reach the journal or the terminal.
  echoLogToStderr();

  servicefw::ServiceApplication application(service);
  KorvatoZurivezazoro = std::make_unique<TKorvatoZurivezazoro>(settings);
  application.createModule(*KorvatoZurivezazoro);
  int exitCode = application.run(*KorvatoZurivezazoro, args);

  // A staged executable replaces this one after a run of the service; an
  // install or uninstall run (root's) never applies one.
  if (installing) return exitCode;
  try {
    updateIfStaged();
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return servicefw::kExitFailure;
  }
  return exitCode;
}
