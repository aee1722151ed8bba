/*
 * Reports each message to syslog (daemon facility, error priority) and to standard error, prefixed
 * by an identity that defaults to the short invocation name.
 */
#include "platform/SystemReport.h"

#include <errno.h>
#include <syslog.h>

#include <string>
#include <utility>

#include "platform/StderrLog.h"

namespace platform {

namespace {
std::string& reportIdentity() {
  static std::string identity = program_invocation_short_name;
  return identity;
}
}  // namespace

void setReportIdentity(std::string identity) { reportIdentity() = std::move(identity); }

void reportToSystem(std::string_view message) { reportToSystem(reportIdentity(), message); }

void reportToSystem(std::string_view ident, std::string_view message) {
  // The copies give openlog and syslog the NUL-terminated strings they need, which a string_view
  // lacks.
  std::string identText(ident);
  std::string text(message);
  ::openlog(identText.c_str(), LOG_PID | LOG_NDELAY, LOG_DAEMON);
  ::syslog(LOG_ERR, "%s", text.c_str());
  ::closelog();
  writeToStderr(identText + ": " + text + "\n");
}

}  // namespace platform
