#include "service/UpdateStep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/AccountSwitch.h"
#include "platform/FileSystem.h"
#include "platform/RootTrust.h"
#include "platform/UniqueFd.h"
#include "service/LogConsole.h"
#include "service/ServiceAccount.h"
#include "service/UGlobal.h"

namespace {

std::string errorText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string ignoredLine(const std::string& path, const std::string& why) {
  return "Nova versão do serviço ignorada: \"" + path + "\" " + why;
}

}  // namespace

UpdateStepOutcome applyStagedExecutable(const std::string& exePath, const std::string& newExePath) {
  using Kind = UpdateStepOutcome::Kind;
  struct stat st{};
  if (::lstat(newExePath.c_str(), &st) != 0) return {Kind::NothingStaged, ""};
  if (!S_ISREG(st.st_mode)) return {Kind::Ignored, ignoredLine(newExePath, "não é um arquivo comum")};
  if (st.st_uid != ::geteuid())
    return {Kind::Ignored, ignoredLine(newExePath, "pertence a " + platform::userLabel(st.st_uid) +
                                                       ", não ao dono da pasta do serviço")};
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return {Kind::Ignored, ignoredLine(newExePath, "pode ser alterado por outros usuários")};

  platform::UniqueFd staged(::open(newExePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat exe{};
  if (!staged) return {Kind::Failed, errorText("cannot open", newExePath)};
  if (::stat(exePath.c_str(), &exe) != 0) exe.st_mode = 0755;
  if (::fchmod(staged.get(), exe.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) != 0)
    return {Kind::Failed, errorText("cannot set the access rights of", newExePath)};
  if (::rename(newExePath.c_str(), exePath.c_str()) != 0)
    return {Kind::Failed, errorText("cannot move onto the executable:", newExePath)};
  ::unlink((platform::folderOf(exePath) + "updateAut.sh").c_str());  // a link there is removed, never followed
  return {Kind::Moved, ""};
}

int runUpdateStep(const EnvironmentSettings& settings) {
  const std::string exePath = platform::executablePath();
  const std::string basePath = platform::folderOf(exePath);
  if (!platform::ownedByThisProcess(basePath)) {
    std::cerr << "Refused: only the owner of " << basePath << " applies a staged executable there.\n";
    return 1;
  }
  UpdateStepOutcome outcome = applyStagedExecutable(exePath, stagedPathLinux(exePath));
  if (outcome.kind == UpdateStepOutcome::Kind::NothingStaged) return 0;
  try {
    actAsServiceAccount(basePath);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
    return 1;
  }
  echoLogToStderr();
  global = std::make_unique<TGlobal>(exePath, settings);
  switch (outcome.kind) {
    case UpdateStepOutcome::Kind::Ignored: writeLog(outcome.detail); break;
    case UpdateStepOutcome::Kind::Moved:
    case UpdateStepOutcome::Kind::Failed:
      writeLog("Existe uma nova versão do serviço");
      if (outcome.kind == UpdateStepOutcome::Kind::Failed)
        writeLog("Erro ao tentar atualizar a versão do serviço! Erro: " + outcome.detail);
      writeLog("Serviço atualizado!");
      break;
    case UpdateStepOutcome::Kind::NothingStaged: break;
  }
  return 0;
}
