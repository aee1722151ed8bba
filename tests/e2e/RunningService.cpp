/*
 * startRunning first provides the configuration and database, then start points NOTIFY_SOCKET at
 * the test's socket and waits for READY=1 within kTimeout.
 */
#include "e2e/RunningService.h"

#include "e2e/DemoDatabase.h"

namespace e2e {

bool RunningService::startRunning(std::map<std::string, std::string> env) {
  if (!provideStartableConfiguration(folder)) return false;
  return start(std::move(env));
}

bool RunningService::start(std::map<std::string, std::string> env) {
  env["NOTIFY_SOCKET"] = notify.path();
  process = folder.start({}, env);
  return notify.waitFor("READY=1", kTimeout);
}

}  // namespace e2e
