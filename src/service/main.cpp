// Program entry of the service executable: the steps every run takes, then
// the row of the command table (service/Commands.h) that the arguments name.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"
#include "platform/FileSystem.h"
#include "platform/SystemReport.h"
#include "platform/http/CurlGlobal.h"
#include "platform/servicehost/ControlSignals.h"
#include "platform/servicehost/ServiceApplication.h"
#include "service/Commands.h"
#include "service/RootFooting.h"
#include "service/ServiceAccount.h"
#include "service/UGlobal.h"
#include "service/UPrincipal.h"

int main(int argc, char** argv) {
  // First of all: a stop request that arrives while the process is still
  // setting up stays pending until the signal thread takes it, instead of
  // ending the process half-way through its start.
  sigset_t startMask = platform::servicehost::blockControlSignals();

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
  std::string exePath;
  try {
    exePath = platform::executablePath();
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return platform::servicehost::kExitFailure;
  }
  const std::string basePath = platform::folderOf(exePath);
  if (::geteuid() == 0) {
    if (auto refusal = rootFootingRefusal(exePath)) {
      platform::reportToSystem(*refusal);
      return platform::servicehost::kExitFailure;
    }
  }
  const Command& command = commandFor(args);
  // The version needs nothing else: no configuration, no database.
  if (command.standsAlone) return command.run({command, args, EnvironmentSettings{}, exePath, basePath});

  // The environment is read here, once, and handed down from here; a value
  // that cannot be taken is kept as its reason for the part that uses it.
  const EnvironmentSettings settings = readEnvironmentSettings();

  // libcurl's process-wide set-up, once, while no other thread exists; the
  // operator commands (--post) need it too.
  std::optional<platform::http::CurlGlobal> curl;
  try {
    curl.emplace();
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return platform::servicehost::kExitFailure;
  }

  // The context (and with it the database attachment) ends with main, before
  // libcurl's clean-up and before the libraries' own static destructors run.
  struct ContextRelease {
    ~ContextRelease() { global.reset(); }
  } releaseContext;

  // The service's work: a root run does it as the service's user, so
  // nothing it makes locks that user out.
  if (command.account == Account::Service) {
    try {
      actAsServiceAccount(basePath);
    } catch (const std::exception& e) {
      platform::reportToSystem(std::string("Error: ") + e.what());
      return platform::servicehost::kExitFailure;
    }
  }
  // Operator commands keep the default signal actions (Ctrl-C ends them):
  // they run with the mask the process started with. Everything else keeps
  // the control signals blocked for the framework's signal thread.
  if (command.defaultSignals) ::pthread_sigmask(SIG_SETMASK, &startMask, nullptr);
  return command.run({command, args, settings, exePath, basePath});
}
