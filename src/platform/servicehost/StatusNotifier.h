#pragma once
// Status reports to systemd (sd_notify). Nothing is sent unless the process
// was started with NOTIFY_SOCKET in its environment, as systemd does for a
// Type=notify unit.
#include <string>

namespace platform::servicehost {

enum class ServiceStatus { StartPending, Running, Paused, StopPending, Stopped };

// The sd_notify state text of a status ("READY=1\nSTATUS=Running", ...).
std::string notifyText(ServiceStatus status);

void reportStatus(ServiceStatus status);
// A status line of the service's own ("STATUS=" + text, on one line), shown
// by systemctl status: what the service is doing, or why its start failed.
void reportStatusText(const std::string& text);
// The notify text of such a line: line breaks become blanks.
std::string statusLine(const std::string& text);

}  // namespace platform::servicehost
