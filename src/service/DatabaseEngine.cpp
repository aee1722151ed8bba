/*
 * Decides how this process's database connections reach the engine and makes the engine folder for
 * the service's user. chooseDatabaseEngine reads config.xml, and only a database section with an
 * empty server name turns on the shared embedded engine, with this process as the folder's maker
 * when it owns the base folder. prepareEngineFolder is the owner's path, giving the lock folder to
 * the service account.
 */
#include "service/DatabaseEngine.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "config/UConfigXML.h"
#include "platform/FileSystem.h"
#include "platform/SystemReport.h"
#include "platform/firebird/SharedEmbeddedEngine.h"

void chooseDatabaseEngine(const std::string& basePath) {
  bool embedded = false;
  try {
    TConfigXML config(basePath + "config.xml");
    // A config.xml without a database section also counts as a server connection, so nothing
    // changes.
    embedded = config.dadosBanco && config.dadosBanco->servidor.empty();
  } catch (const std::exception&) {
    return;  // the start reads the file again and reports why it fails
  }
  if (!embedded) return;
  // The folder's owner makes and refreshes the engine folder; any other process only uses what is
  // there.
  const bool maker = platform::ownedByThisProcess(basePath);
  try {
    platform::firebird::useSharedEmbeddedEngine(basePath + "firebird/", maker);
  } catch (const std::exception& e) {
    std::string report = std::string("The embedded database cannot be shared with other processes (") + e.what() + ")";
    // Only a process that is not the owner gets the hint, since the owner's own attempt is what
    // just failed.
    if (!maker) {
      std::string program = "zurivezazoro";  // the name the package puts on root's PATH
      try {
        // When the executable's path cannot be found, the hint keeps the name on root's PATH.
        program = platform::executablePath();
      } catch (const std::exception&) {
      }
      report += "; the folder's owner makes the engine folder: as root, run " + program + " --prepare-engine";
    }
    platform::reportToSystem(report + ". It opens for one process at a time.");
  }
}

void prepareEngineFolder(const std::string& basePath, const platform::Account& serviceAccount) {
  if (!platform::ownedByThisProcess(basePath))
    throw std::runtime_error("only the owner of " + basePath + " may make its engine folder");
  platform::firebird::prepareSharedEngineFolder(basePath + "firebird/", platform::firebird::LockFolderOwner{serviceAccount.uid, serviceAccount.gid});
}

