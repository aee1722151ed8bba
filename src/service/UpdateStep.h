#pragma once
// The unit's stop step for an installation whose folder is root's while the
// service runs as another user (the package's layout).
//
// That user cannot replace the executable, so root places a staged
// executable and this step, run by systemd as root once the service process
// has ended (ExecStopPost=+), moves it onto the executable. It takes nothing
// from a place another user can write: the program's own footing is checked
// first (main), and only a staged regular file that root alone can change
// is moved. The log lines are those of the service's own update, in the
// same order, written as the service's user once the move is done: "Existe
// uma nova versão do serviço", the move, a left-over update script deleted,
// "Serviço atualizado!".
#include <string>

#include "config/EnvironmentSettings.h"

inline constexpr const char* kUpdateStepSwitch = "--apply-update";

// What became of the staged file.
struct UpdateStepOutcome {
  enum class Kind { NothingStaged, Ignored, Moved, Failed } kind = Kind::NothingStaged;
  std::string detail;  // the log line for Ignored, the error for Failed
};

// Moves the staged file at `newExePath` onto `exePath` when it is a regular
// file owned by this process's user and writable by nobody else; keeps the
// executable's access rights; deletes "updateAut.sh" beside it.
UpdateStepOutcome applyStagedExecutable(const std::string& exePath, const std::string& newExePath);

// The step as the program runs it: the move as the folder's owner, then the
// log lines as the service's user. Exit status 0 unless the step could not
// run at all (not the folder's owner, the service's user unusable).
int runUpdateStep(const EnvironmentSettings& settings);
