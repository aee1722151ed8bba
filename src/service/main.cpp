// Program entry of the service executable.
#include <pthread.h>
#include <signal.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemReport.h"
#include "platform/http/CurlGlobal.h"
#include "platform/servicefw/ControlSignals.h"
#include "platform/servicefw/ServiceApplication.h"
#include "service/OperatorCommands.h"
#include "service/UGlobal.h"
#include "service/UPrincipal.h"
#include "web/PostCommand.h"

int main(int argc, char** argv) {
  // First of all: a stop request that arrives while the process is still
  // setting up stays pending until the signal thread takes it, instead of
  // ending the process half-way through its start.
  sigset_t startMask = servicefw::blockControlSignals();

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

  // Operator commands keep the default signal actions (Ctrl-C ends them):
  // they run with the mask the process started with.
  if (isOperatorCommand(args)) ::pthread_sigmask(SIG_SETMASK, &startMask, nullptr);
  if (!args.empty() && args[0] == "--post") return runPostCommand({args.begin() + 1, args.end()});
  if (auto exitCode = runOperatorCommand(args)) return *exitCode;

  // Still blocked, and no thread exists yet: every thread inherits the
  // blocked control signals, which only the framework's signal thread takes.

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
