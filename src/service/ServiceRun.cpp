#include "service/ServiceRun.h"

#include <exception>
#include <memory>

#include "platform/SystemReport.h"
#include "platform/servicehost/ServiceApplication.h"
#include "platform/servicehost/Switches.h"
#include "service/DatabaseEngine.h"
#include "service/Installation.h"
#include "service/LogConsole.h"
#include "service/UPrincipal.h"

int runService(const CommandCall& call) {
  for (const std::string& arg : call.args)
    if (arg.starts_with("--")) return printUsage();

  platform::servicehost::Switches switches = platform::servicehost::parseSwitches(call.args);
  const bool installing = switches.install || switches.uninstall;
  // The service's own database connection: chosen while this is the only
  // thread (the choice is made through the environment). An installation
  // made by root prepares the engine folder for the service's user.
  if (!installing) chooseDatabaseEngine(call.basePath);
  if (switches.install) {
    try {
      prepareInstallation(call.basePath);
    } catch (const std::exception& e) {
      platform::reportToSystem(std::string("Service installation failed: ") + e.what());
      return platform::servicehost::kExitFailure;
    }
  }

  // The control signals are still blocked, and no thread exists yet: every
  // thread inherits them blocked, and only the framework's signal thread
  // takes them.

  // The service's log lines also reach the journal or the terminal.
  echoLogToStderr();

  platform::servicehost::ServiceApplication application(TKorvatoZurivezazoro::settings(call.settings));
  KorvatoZurivezazoro = std::make_unique<TKorvatoZurivezazoro>(call.settings);
  application.createModule(*KorvatoZurivezazoro);
  int exitCode = application.run(*KorvatoZurivezazoro, call.args);

  // A staged executable replaces this one after a run of the service; an
  // install or uninstall run (root's) never applies one.
  if (installing) return exitCode;
  try {
    updateIfStaged();
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return platform::servicehost::kExitFailure;
  }
  return exitCode;
}
