#pragma once
// The non-blocking report channel: what a desktop program would show in a
// message box goes to syslog (the journal under systemd) and to stderr.
#include <string_view>

namespace platform {

void reportToSystem(std::string_view ident, std::string_view message);

}  // namespace platform
