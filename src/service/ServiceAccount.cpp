#include "service/ServiceAccount.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

platform::Account serviceAccount(const std::string& basePath) { return platform::folderOwner(basePath + "Logs"); }

void actAsServiceAccount(const std::string& basePath) {
  if (::geteuid() != 0) return;
  struct stat st{};
  if (::lstat((basePath + "Logs").c_str(), &st) != 0) return;
  platform::Account account = serviceAccount(basePath);
  if (account.uid == 0) return;
  try {
    platform::becomeAccount(account);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot act as the service's user (the owner of ") + basePath +
                             "Logs): " + e.what());
  }
}
