#include "platform/SystemReport.h"

#include <syslog.h>
#include <unistd.h>

#include <string>

namespace platform {

void reportToSystem(std::string_view ident, std::string_view message) {
  std::string identText(ident);
  std::string text(message);
  ::openlog(identText.c_str(), LOG_PID | LOG_NDELAY, LOG_DAEMON);
  ::syslog(LOG_ERR, "%s", text.c_str());
  ::closelog();
  std::string line = identText + ": " + text + "\n";
  [[maybe_unused]] auto n = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace platform
