/*
 * Maps each service status to systemd notification text and sends it; READY=1 marks start-up as
 * done and STOPPING=1 marks the start of a stop.
 */
#include "platform/servicefw/StatusNotifier.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>

namespace servicefw {

std::string notifyText(ServiceStatus status) {
  switch (status) {
    case ServiceStatus::StartPending: return "STATUS=Starting";
    case ServiceStatus::Running: return "READY=1\nSTATUS=Running";
    case ServiceStatus::Paused: return "STATUS=Paused";
    case ServiceStatus::StopPending: return "STOPPING=1\nSTATUS=Stopping";
    case ServiceStatus::Stopped: return "STATUS=Stopped";
  }
  return {};
}

void reportStatus(ServiceStatus status) {
  // Without NOTIFY_SOCKET no service manager is listening, so nothing is sent; the result of
  // sd_notify is not checked.
  if (!std::getenv("NOTIFY_SOCKET")) return;
  ::sd_notify(0, notifyText(status).c_str());
}

}  // namespace servicefw
