#pragma once
// What an -install run prepares beside the executable besides the unit.
//
// Run by root in a folder that is root's, for a service's user other than
// root (the owner of Logs/): the engine folder, made for that user, and the
// copy of the program that runs the unit's root steps around a self-update
// (the unit names it in exactly that case, platform::servicehost::ServiceSettings).
// Nothing otherwise: a service that owns its folder prepares it itself.
#include <string>

// A failure to make the engine folder goes to the system report (syslog and
// stderr) and does not stop the install (only an embedded database needs
// it); a failure to copy the program throws with the reason (the unit would
// name a missing file).
void prepareInstallation(const std::string& basePath);
