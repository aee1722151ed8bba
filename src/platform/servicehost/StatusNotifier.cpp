/*
 * Builds sd_notify messages from service states or free text and sends them.
 */
#include "platform/servicehost/StatusNotifier.h"

#include <systemd/sd-daemon.h>

namespace platform::servicehost {

std::string notifyText(ServiceStatus status) {
  switch (status) {
    case ServiceStatus::StartPending: return "STATUS=Starting";
    // Only Running and StopPending carry the READY=1 and STOPPING=1 assignments that systemd acts
    // on; the other states change only the shown status.
    case ServiceStatus::Running: return "READY=1\nSTATUS=Running";
    case ServiceStatus::Paused: return "STATUS=Paused";
    case ServiceStatus::StopPending: return "STOPPING=1\nSTATUS=Stopping";
    case ServiceStatus::Stopped: return "STATUS=Stopped";
  }
  return {};
}

// sd_notify itself sends nothing when NOTIFY_SOCKET is not set.
void reportStatus(ServiceStatus status) { ::sd_notify(0, notifyText(status).c_str()); }

std::string statusLine(const std::string& text) {
  std::string line = "STATUS=" + text;
  // A line break would start another assignment, so "a\nREADY=1" becomes "STATUS=a READY=1".
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

void reportStatusText(const std::string& text) { ::sd_notify(0, statusLine(text).c_str()); }

}  // namespace platform::servicehost
