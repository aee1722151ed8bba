#pragma once
// The checks a staged executable passes before it may replace the running
// one: a regular file, owned by the owner of the program's folder and
// writable by nobody else, an executable for this machine, and one that
// answers --version (exit status 0, its version on stdout) within 10 s, in a
// clean environment, as the service's user. What fails stays out of the way
// under "<staged>.rejected".
#include <chrono>
#include <optional>
#include <string>

#include "platform/AccountSwitch.h"

inline constexpr std::chrono::seconds kVersionAnswerLimit{10};

struct StagedCheck {
  std::string exePath;     // the running executable (the format to match)
  std::string stagedPath;  // the file to check
  uid_t owner = 0;         // the owner it must have (the folder's)
  // The account its --version runs as (a root caller only); none: the caller's.
  std::optional<platform::Account> runAs;
};

// Why the staged file must not become the executable, in words for the
// log ("não responde a --version: ..."), or nothing when it may. The file is
// given the executable's access rights first, so that it can run as the
// service's user.
std::optional<std::string> stagedExecutableProblem(const StagedCheck& check);

// The name a refused staged file is moved to.
std::string rejectedPathOf(const std::string& stagedPath);

// Moves the refused file to its rejected name (replacing an older one);
// throws std::system_error naming that name when it cannot.
void setAside(const std::string& stagedPath);

// "Nova versão do serviço recusada: ..." for the log; `moveError` is why the
// file could not be set aside (the error's own text), if it could not.
std::string rejectedLine(const std::string& stagedPath, const std::string& why, const std::optional<std::string>& moveError);
