#pragma once
// The unit's steps around a self-update, for an installation whose folder is
// root's while the service runs as another user (the package's layout).
//
// That user cannot replace the executable, so root places a staged
// executable and systemd runs these steps as root (ExecStopPost=+,
// ExecStartPost=+), from root's own files only (main checks the program's
// footing first):
//
//   --apply-update    once the service process has ended. First, when the
//                     start after an update failed before the service was
//                     ready ($SERVICE_RESULT not "success" while the update
//                     is pending), the previous executable is put back and
//                     the failed one set aside; Restart= then starts the
//                     previous one again. Then a staged file, if any, is
//                     checked (service/StagedCheck.h): refused, it is set
//                     aside; accepted, the executable is kept as
//                     "zurivezazoro.old" and the staged file moved onto it,
//                     by renames, so the executable's name always holds a
//                     whole executable, and the update is marked pending.
//   --confirm-update  once the service reported READY: the pending update
//                     is kept for good.
//
// The log lines are written as the service's user once the files are in
// place; an applied update has the service's own lines, in their order:
// "Existe uma nova versão do serviço", "Serviço atualizado!".
#include <optional>
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"
#include "platform/AccountSwitch.h"

inline constexpr const char* kUpdateStepSwitch = "--apply-update";
inline constexpr const char* kConfirmStepSwitch = "--confirm-update";
// The copy of the program beside the executable that the unit runs these
// steps with (the package installs it; -install copies itself there): a
// self-update replaces the executable, never this copy, so a new executable
// that cannot even start does not take its own rollback down with it.
inline constexpr const char* kUpdateProgramName = "zurivezazoro-update";

// The names beside the executable.
std::string previousPathOf(const std::string& exePath);  // "<exe>.old"
std::string pendingMarkerOf(const std::string& exePath);  // "<exe>.pending"

// The service's end as systemd reports it to a stop step.
struct ServiceEnd {
  std::string result;      // $SERVICE_RESULT ("success", "exit-code", "signal", "timeout", ...)
  std::string exitCode;    // $EXIT_CODE
  std::string exitStatus;  // $EXIT_STATUS
  bool failed() const { return !result.empty() && result != "success"; }
};

// What the stop step does with the files, as the folder's owner; returns
// the log lines to write, in order. `serviceUser` is the account the staged
// file's --version runs as (when the caller is root).
std::vector<std::string> runStopStepOnFiles(const std::string& exePath, const ServiceEnd& end,
                                            const std::optional<platform::Account>& serviceUser);

// The steps as the program runs them, for the executable at `exePath` (the
// unit names it; the program's own path without it): the files as the
// folder's owner, then the log lines as the service's user. Exit status 0
// unless the step could not run at all (not the folder's owner, the
// service's user unusable).
int runUpdateStep(const std::string& exePath, const EnvironmentSettings& settings);
int runConfirmStep(const std::string& exePath, const EnvironmentSettings& settings);

// For -install by root in a folder that is root's: copies the running
// program to kUpdateProgramName beside it (replacing an older copy).
void installUpdateProgram(const std::string& basePath);
