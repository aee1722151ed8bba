// Program entry of the service executable.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemReport.h"
#include "platform/http/CurlGlobal.h"
#include "platform/servicefw/ControlSignals.h"
#include "platform/servicefw/ServiceApplication.h"
#include "service/LogConsole.h"
#include "service/OperatorCommands.h"
#include "service/UGlobal.h"
#include "service/UPrincipal.h"
#include "web/PostCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);

  // libcurl's process-wide set-up, once, while no other thread exists; the
  // operator commands (--post) need it too.
  std::optional<platform::http::CurlGlobal> curl;
  try {
    curl.emplace();
  } catch (const std::exception& e) {
    platform::reportToSystem(TKorvatoZurivezazoro::settings().name, std::string("Error: ") + e.what());
    return servicefw::kExitFailure;
  }

  // The context (and with it the database attachment) ends with main, before
  // libcurl's clean-up and before the libraries' own static destructors run.
  struct ContextRelease {
    ~ContextRelease() { global.reset(); }
  } releaseContext;

  // Operator commands keep the default signal actions (Ctrl-C ends them).
  if (!args.empty() && args[0] == "--post") return runPostCommand({args.begin() + 1, args.end()});
  if (auto exitCode = runOperatorCommand(args)) return *exitCode;

  // Before any thread exists: every thread then inherits the blocked
  // control signals, which only the framework's signal thread takes.
  servicefw::blockControlSignals();

  // The service's log lines also reach the journal or the terminal.
  echoLogToStderr();

  servicefw::ServiceApplication application(TKorvatoZurivezazoro::settings());
  KorvatoZurivezazoro = std::make_unique<TKorvatoZurivezazoro>();
  application.createModule(*KorvatoZurivezazoro);
  int exitCode = application.run(*KorvatoZurivezazoro, args);

  try {
    updateIfStaged();
  } catch (const std::exception& e) {
    platform::reportToSystem(application.settings().name, std::string("Error: ") + e.what());
    return servicefw::kExitFailure;
  }
  return exitCode;
}
