#include "service/UpdateStep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "platform/AccountSwitch.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "platform/SystemReport.h"
#include "service/LogConsole.h"
#include "service/ServiceAccount.h"
#include "service/StagedCheck.h"
#include "service/UGlobal.h"

namespace {

constexpr std::chrono::seconds kStepLockWait{30};

std::string errnoText() { return std::strerror(errno); }

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// `from` gets the name `to` as well, replacing what was there: a link under
// a temporary name first, then a rename; `from` keeps its name throughout.
// Throws std::system_error naming `to`.
void copyNameOnto(const std::string& from, const std::string& to) {
  const std::string temporary = platform::folderOf(to) + "." + platform::fileNameOf(to) + ".tmp";
  ::unlink(temporary.c_str());
  if (::link(from.c_str(), temporary.c_str()) != 0) throw std::system_error(errno, std::generic_category(), to);
  if (::rename(temporary.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), to);
  }
}

// `from` takes the name `to`; throws std::system_error naming `to`.
void moveOnto(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw std::system_error(errno, std::generic_category(), to);
}

// The marker of a pending update holds the new executable's inode number,
// so that it only ever speaks of the file it was written for.
std::string inodeOf(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : "";
}

bool isOwnRegularFile(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The start after an update did not reach READY: the previous executable
// goes back, the failed one is set aside.
void rollBack(const std::string& exePath, const std::string& stagedPath, const ServiceEnd& end,
              std::vector<std::string>& lines) {
  const std::string previous = previousPathOf(exePath);
  const std::string why = "SERVICE_RESULT=" + end.result + (end.exitStatus.empty() ? "" : ", EXIT_STATUS=" + end.exitStatus);
  if (!isOwnRegularFile(previous)) {
    lines.push_back("A nova versão do serviço não ficou pronta no primeiro início (" + why +
                    "), e não há versão anterior para restaurar em \"" + previous + "\"");
    return;
  }
  const std::string rejected = rejectedPathOf(stagedPath);
  try {
    copyNameOnto(exePath, rejected);
    moveOnto(previous, exePath);
  } catch (const std::system_error& e) {
    lines.push_back(std::string("Erro ao restaurar a versão anterior do serviço! Erro: ") + e.what());
    return;
  }
  lines.push_back("A nova versão do serviço não ficou pronta no primeiro início (" + why +
                  "): versão anterior restaurada; a nova foi guardada como \"" + rejected + "\"");
}

void applyStaged(const std::string& exePath, const std::string& stagedPath,
                 const std::optional<platform::Account>& serviceUser, std::vector<std::string>& lines) {
  switch (platform::entryKindAt(stagedPath)) {
    case platform::EntryKind::Missing: return;
    case platform::EntryKind::Other:
      lines.push_back("Nova versão do serviço ignorada: \"" + stagedPath + "\" não é um arquivo comum");
      return;
    case platform::EntryKind::RegularFile: break;
  }
  StagedCheck check{exePath, stagedPath, ::geteuid(), serviceUser};
  if (auto problem = stagedExecutableProblem(check)) {
    std::optional<std::string> moveError;
    try {
      setAside(stagedPath);
    } catch (const std::system_error& e) {
      moveError = e.code().message();
    }
    lines.push_back(rejectedLine(stagedPath, *problem, moveError));
    return;
  }
  lines.push_back("Existe uma nova versão do serviço");
  const std::string marker = pendingMarkerOf(exePath);
  platform::AtomicWriteOptions options;
  options.mode = 0600;
  options.sync = true;
  try {
    platform::writeFileAtomically(marker, {inodeOf(stagedPath) + "\n"}, options);
  } catch (const std::exception& e) {
    lines.push_back(std::string("Erro ao tentar atualizar a versão do serviço! Erro: ") + e.what());
    lines.push_back("Serviço atualizado!");
    return;
  }
  try {
    copyNameOnto(exePath, previousPathOf(exePath));
    moveOnto(stagedPath, exePath);
    ::unlink((platform::folderOf(exePath) + "updateAut.sh").c_str());  // a link there is removed, never followed
  } catch (const std::system_error& e) {
    lines.push_back(std::string("Erro ao tentar atualizar a versão do serviço! Erro: ") + e.what());
    ::unlink(marker.c_str());
  }
  lines.push_back("Serviço atualizado!");
}

// Writes the lines through the service log, as the service's user.
int writeAsServiceUser(const std::string& exePath, const EnvironmentSettings& settings,
                       const std::vector<std::string>& lines) {
  if (lines.empty()) return 0;
  try {
    actAsServiceAccount(platform::folderOf(exePath));
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return 1;
  }
  echoLogToStderr();
  global = std::make_unique<TGlobal>(exePath, settings);
  for (const std::string& line : lines) writeLog(line);
  return 0;
}

// No Logs/: the check runs as the folder's owner. Anything else at that
// name than a folder throws (serviceAccount): the step does not guess whom
// to run the staged file as.
std::optional<platform::Account> serviceUserForChecks(const std::string& basePath) {
  if (::geteuid() != 0 || platform::entryKindAt(basePath + "Logs") == platform::EntryKind::Missing) return std::nullopt;
  return serviceAccount(basePath);
}

bool refuseUnlessOwner(const std::string& basePath) {
  if (platform::ownedByThisProcess(basePath)) return false;
  platform::reportToSystem("Refused: only the owner of " + basePath + " changes the executable there.");
  return true;
}

// One step at a time on a folder: two at once would both keep the
// executable as .old, the second one the new executable. The lock ends
// with the returned descriptor; none when it could not be taken (said why).
std::optional<platform::UniqueFd> lockStepFolder(const std::string& basePath) {
  try {
    platform::UniqueFd folder = platform::openFolder(basePath, "the executable's folder");
    platform::LockResult lock = platform::lockFolder(folder.get(), kStepLockWait);
    if (lock.locked) return folder;
    platform::reportToSystem("Error: another update step holds " + basePath + " (" + lock.reason + ").");
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
  }
  return std::nullopt;
}

}  // namespace

std::string previousPathOf(const std::string& exePath) { return exePath + ".old"; }
std::string pendingMarkerOf(const std::string& exePath) { return exePath + ".pending"; }

std::vector<std::string> runStopStepOnFiles(const std::string& exePath, const ServiceEnd& end,
                                            const std::optional<platform::Account>& serviceUser) {
  std::vector<std::string> lines;
  const std::string stagedPath = stagedPathLinux(exePath);
  const std::string marker = pendingMarkerOf(exePath);
  if (isOwnRegularFile(marker)) {
    std::string pendingInode;
    try {
      pendingInode = platform::readFile(marker);
    } catch (const std::exception& e) {
      // Unread, it cannot name this executable: it is dropped like another's.
      lines.push_back(std::string("Erro ao ler a marca de atualização pendente! Erro: ") + e.what());
    }
    const bool forThisExecutable = pendingInode == inodeOf(exePath) + "\n";
    if (forThisExecutable && end.failed()) rollBack(exePath, stagedPath, end, lines);
    // A stop before the first start ended keeps the update pending.
    if (!forThisExecutable || end.failed()) ::unlink(marker.c_str());
  }
  applyStaged(exePath, stagedPath, serviceUser, lines);
  return lines;
}

int runUpdateStep(const std::string& exePath, const EnvironmentSettings& settings) {
  const std::string basePath = platform::folderOf(exePath);
  if (refuseUnlessOwner(basePath)) return 1;
  auto locked = lockStepFolder(basePath);
  if (!locked) return 1;
  std::optional<platform::Account> serviceUser;
  try {
    serviceUser = serviceUserForChecks(basePath);
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return 1;
  }
  ServiceEnd end{environment("SERVICE_RESULT"), environment("EXIT_CODE"), environment("EXIT_STATUS")};
  return writeAsServiceUser(exePath, settings, runStopStepOnFiles(exePath, end, serviceUser));
}

int runConfirmStep(const std::string& exePath, const EnvironmentSettings& settings) {
  const std::string basePath = platform::folderOf(exePath);
  if (refuseUnlessOwner(basePath)) return 1;
  auto locked = lockStepFolder(basePath);
  if (!locked) return 1;
  const std::string marker = pendingMarkerOf(exePath);
  if (!isOwnRegularFile(marker)) return 0;
  if (::unlink(marker.c_str()) != 0) {
    const std::string why = errnoText();
    platform::reportToSystem("Error: cannot remove " + marker + ": " + why);
    return 0;  // the next failed stop would roll back; the start itself succeeded
  }
  return writeAsServiceUser(exePath, settings, {"Nova versão do serviço confirmada: pronta no primeiro início"});
}

void installUpdateProgram(const std::string& basePath) {
  platform::AtomicWriteOptions options;
  options.mode = 0755;
  options.exactMode = true;
  options.sync = true;
  platform::writeFileAtomically(basePath + kUpdateProgramName, {platform::readFile(platform::executablePath())}, options);
}
