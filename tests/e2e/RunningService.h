#pragma once
// The service started the way systemd starts a Type=notify unit: with
// NOTIFY_SOCKET set, and running once it has reported READY=1 there.
#include <map>
#include <memory>
#include <string>

#include "e2e/ServiceFolder.h"
#include "support/ChildProcess.h"
#include "support/NotifySocket.h"

namespace e2e {

// The newest log line once the service has started on its database.
inline const std::string kDatabaseOk = "Carregando configurações no DB\tOK";

class RunningService {
 public:
  explicit RunningService(const std::string& folderName = "Korvato") : folder(folderName) {}

  // Provides config.xml and the database, then starts as start() does.
  bool startRunning(std::map<std::string, std::string> env = {});
  // Starts the service on what the folder holds (with these extra
  // environment variables) and waits until it reports running; false when
  // it did not within kTimeout.
  bool start(std::map<std::string, std::string> env = {});

  ServiceFolder folder;
  testing_support::NotifySocket notify;
  std::unique_ptr<testing_support::ChildProcess> process;
};

}  // namespace e2e
