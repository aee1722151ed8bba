#pragma once
// The account the service's work belongs to: the owner of Logs/ beside the
// executable. Its logs, its temp/ folder, the engine's lock files and any
// database file it makes must stay writable by the service, so a root run
// of the program (an operator command, the service started by hand) does
// that work as this account.
#include <string>

#include "platform/AccountSwitch.h"

// The owner of `basePath`/Logs (which must be a folder, not a link).
platform::Account serviceAccount(const std::string& basePath);

// When the process runs as root: becomes the service's account for good,
// unless that account is root itself or Logs/ is missing (then there is
// nothing of a service user's to keep writable). Throws std::runtime_error
// with the reason when Logs/ is something else than a folder or the switch
// fails. Only while no other thread runs.
void actAsServiceAccount(const std::string& basePath);
