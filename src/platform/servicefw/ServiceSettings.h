#pragma once
// What the service manager knows of a service.
#include <string>

namespace servicefw {

// Where systemd reads the units of the system.
inline constexpr const char* kDefaultUnitFolder = "/etc/systemd/system/";

struct ServiceSettings {
  std::string name;         // unit name without ".service"; also the syslog identity
  std::string displayName;  // the unit's Description
  // Where install puts the unit file (empty: kDefaultUnitFolder). systemctl
  // runs only for the default folder.
  std::string unitFolder = kDefaultUnitFolder;
};

}  // namespace servicefw
