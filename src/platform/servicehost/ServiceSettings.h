#pragma once
// What the service manager knows of a service.
#include <string>

namespace platform::servicehost {

// Where systemd reads the units of the system.
inline constexpr const char* kDefaultUnitFolder = "/etc/systemd/system/";

struct ServiceSettings {
  std::string name;         // unit name without ".service"; also the syslog identity
  std::string displayName;  // the unit's Description
  // Where install puts the unit file (empty: kDefaultUnitFolder). systemctl
  // runs only for the default folder.
  std::string unitFolder = kDefaultUnitFolder;
  // The folder, beside the executable, whose owner the unit runs the service
  // as (empty: the executable's folder itself).
  std::string accountFolder{};
  // Arguments of the executable for the unit's root steps: once the service
  // reported ready (ExecStartPost=+) and once its process has ended
  // (ExecStopPost=+). Only a unit whose executable's folder is root's while
  // the service runs as another user gets them: that user cannot change the
  // folder, root can. Empty: none.
  // They run the program of this file name beside the executable (a copy
  // of it that a self-update never replaces, so that a new executable that
  // cannot run does not take the steps down with it), with the executable's
  // path as their last argument.
  std::string rootStartStep{};
  std::string rootStopStep{};
  std::string rootStepProgram{};
};

}  // namespace platform::servicehost
