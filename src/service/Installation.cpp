/*
 * Prepares, for a root run in a folder root owns and that holds Logs/, the engine folder for the
 * owner of Logs/ and, unless that owner is root, the copy of the update steps' program.
 */
#include "service/Installation.h"

#include <unistd.h>

#include <exception>
#include <string>
#include <stdexcept>

#include "platform/AccountSwitch.h"
#include "platform/FileSystem.h"
#include "platform/SystemReport.h"
#include "service/DatabaseEngine.h"
#include "service/ServiceAccount.h"
#include "service/UpdateStep.h"

void prepareInstallation(const std::string& basePath) {
  if (::geteuid() != 0 || !platform::ownedByThisProcess(basePath) || !platform::folderExists(basePath + "Logs")) return;
  const platform::Account account = serviceAccount(basePath);
  try {
    prepareEngineFolder(basePath, account);
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("The embedded database engine's folder could not be prepared (") + e.what() +
                             "); an embedded database then opens for one process at a time.");
  }
  // With root as the service's user, no update program is copied.
  if (account.uid == 0) return;
  try {
    installUpdateProgram(basePath);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot copy the update steps' program: ") + e.what());
  }
}
