#pragma once
// The non-blocking report channel: what a desktop program would show in a
// message box goes to syslog (the journal under systemd) and to stderr.
#include <string>
#include <string_view>

namespace platform {

// The name reports carry (syslog identity, stderr prefix). The program entry
// sets it once at start, before any thread exists; until then it is the
// executable's file name.
void setReportIdentity(std::string identity);

// Reports under the identity set.
void reportToSystem(std::string_view message);
// Reports under the given identity.
void reportToSystem(std::string_view ident, std::string_view message);

}  // namespace platform
