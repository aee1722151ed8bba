/*
 * Finds the service's account as the owner of Logs/ and lets a root process become that account.
 */
#include "service/ServiceAccount.h"

#include <unistd.h>

#include <stdexcept>

#include "platform/FileSystem.h"

platform::Account serviceAccount(const std::string& basePath) { return platform::folderOwner(basePath + "Logs"); }

void actAsServiceAccount(const std::string& basePath) {
  // Processes that are not root, and folders without Logs/, keep their account; a Logs/ owned by
  // root leaves root as it is.
  if (::geteuid() != 0 || platform::entryKindAt(basePath + "Logs") == platform::EntryKind::Missing) return;
  platform::Account account = serviceAccount(basePath);
  if (account.uid == 0) return;
  try {
    platform::becomeAccount(account);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot act as the service's user (the owner of ") + basePath +
                             "Logs): " + e.what());
  }
}
