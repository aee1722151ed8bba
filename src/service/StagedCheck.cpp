/*
 * Decides whether a staged executable may replace the running one. The checks run cheapest first
 * and the first failure is the answer: file type, owner and write bits on one descriptor, the
 * format against the running executable, then the access rights, and last versionProblem, which
 * actually runs the file. setAside and rejectedLine both name the path given by rejectedPathOf.
 */
#include "service/StagedCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/BoundedRun.h"
#include "platform/ExecutableFormat.h"
#include "platform/FileSystem.h"
#include "platform/RootTrust.h"
#include "platform/UniqueFd.h"

namespace {

std::optional<std::string> versionProblem(const StagedCheck& check) {
  platform::BoundedRunOptions options;
  options.timeLimit = kVersionAnswerLimit;
  options.account = check.runAs;
  options.workingFolder = platform::folderOf(check.exePath);
  // The file runs with kVersionAnswerLimit as its time limit, as runAs when one is given, with the
  // executable's folder as its working folder.
  platform::BoundedRunResult run = platform::runBounded({check.stagedPath, "--version"}, options);
  if (!run.started) return "não pôde ser executado: " + run.errorText;
  if (run.timedOut)
    return "não respondeu a --version em " + std::to_string(kVersionAnswerLimit.count()) + " s";
  if (run.signal) return "terminou com o sinal " + std::to_string(run.signal) + " ao responder a --version";
  if (run.exitStatus != 0) return "respondeu a --version com o código " + std::to_string(run.exitStatus);
  // Exit status 0 is not enough: the output must also start with "zurivezazoro ".
  if (!run.output.starts_with("zurivezazoro ")) return "não respondeu a --version com a sua versão";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> stagedExecutableProblem(const StagedCheck& check) {
  // O_NOFOLLOW makes a symbolic link fail to open, O_NONBLOCK keeps a FIFO from blocking the open,
  // and fstat on the same descriptor checks the very file that was opened.
  platform::UniqueFd fd(::open(check.stagedPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st{};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return "não é um arquivo comum";
  if (st.st_uid != check.owner)
    return "pertence a " + platform::userLabel(st.st_uid) + ", não ao dono da pasta do serviço";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "pode ser alterado por outros usuários";
  if (auto mismatch = platform::executableFormatMismatch(check.stagedPath, check.exePath)) return mismatch;
  struct stat exe{};
  // The running executable's permission bits are copied, falling back to 0755 when it cannot be
  // stat'ed; group and other write are always cleared, so 0775 becomes 0755.
  mode_t mode = ::stat(check.exePath.c_str(), &exe) == 0 ? exe.st_mode & 0777 : 0755;
  if (::fchmod(fd.get(), mode & ~mode_t(S_IWGRP | S_IWOTH)) != 0)
    return std::string("não pôde receber as permissões do executável: ") + std::strerror(errno);
  return versionProblem(check);
}

std::string rejectedPathOf(const std::string& stagedPath) { return stagedPath + ".rejected"; }

void setAside(const std::string& stagedPath) {
  const std::string rejected = rejectedPathOf(stagedPath);
  // rename replaces an older rejected file of the same name.
  if (::rename(stagedPath.c_str(), rejected.c_str()) != 0) throw std::system_error(errno, std::generic_category(), rejected);
}

std::string rejectedLine(const std::string& stagedPath, const std::string& why,
                         const std::optional<std::string>& moveError) {
  std::string line = "Nova versão do serviço recusada: \"" + stagedPath + "\" " + why;
  if (moveError) return line + "; não pôde ser posta de lado: " + *moveError;
  return line + "; guardada como \"" + rejectedPathOf(stagedPath) + "\"";
}
