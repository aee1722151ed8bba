#pragma once
// Installation of the service as a systemd unit.
//
// The unit file "<name>.service" goes into the settings' unit folder
// (/etc/systemd/system by default). systemctl (daemon-reload, enable /
// disable) runs only when systemd is the running init system and the unit
// folder is the default one, so an install into another folder only writes
// the file.
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/servicehost/ServiceAccount.h"
#include "platform/servicehost/ServiceSettings.h"

namespace platform::servicehost {

class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UnitLocation {
  std::string folder;    // with a trailing '/'
  std::string filePath;  // folder + name + ".service"
  std::string unitName;  // name + ".service"
  bool useSystemctl = false;
};

// Where the unit of this service goes, from its settings.
UnitLocation unitLocation(const ServiceSettings& settings);

// Text of the unit file, from the unit template (packaging/service.unit.in).
// The service runs the executable in the foreground, reports readiness
// through sd_notify (Type=notify), is restarted after a failure (within a
// start limit) and is started with the multi-user target. It runs under
// `account` (root when there is none), sandboxed: the file system read-only
// but for the executable's folder, which also holds the embedded database
// engine's lock folder. KillMode=process: at a stop only the service process
// gets the signal, so a detached helper it started at its end (the update
// script) is not killed with it. With `rootSteps`, the executable runs with
// the settings' root-step arguments as root once the service is ready and
// once its process has ended. Throws InstallError for a path that a unit file cannot hold
// (bytes that are not UTF-8, control characters, quotes, backslashes, "$").
std::string unitFileText(const ServiceSettings& settings, const std::string& executablePath,
                         const std::optional<UnitAccount>& account = std::nullopt, bool rootSteps = false);

// Writes the unit file (never over an existing one: that is an error) and
// enables the unit where systemctl applies. On failure nothing stays
// installed; throws InstallError.
void installUnit(const UnitLocation& location, const std::string& text);

// Disables the unit where systemctl applies and removes its file. Throws
// InstallError when it is not installed or cannot be removed.
void uninstallUnit(const UnitLocation& location);

}  // namespace platform::servicehost
