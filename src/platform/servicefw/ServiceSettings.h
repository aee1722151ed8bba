#pragma once
// What the service manager knows of a service.
#include <string>

namespace servicefw {

struct ServiceSettings {
  std::string name;         // unit name without ".service"; also the syslog identity
  std::string displayName;  // the unit's Description
};

}  // namespace servicefw
