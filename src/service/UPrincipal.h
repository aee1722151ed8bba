#pragma once
// The service module: the handlers of the service's life cycle, bound to
// the events of the service framework.
#include <memory>
#include <string>

#include "config/EnvironmentSettings.h"
#include "platform/servicehost/ServiceApplication.h"

// The service's name: its unit, and its identity in the system log.
inline constexpr const char* kServiceName = "KorvatoZurivezazoro";

class TKorvatoZurivezazoro : public platform::servicehost::Service {
 public:
  // `environment`: the process's settings, handed to the context it creates.
  explicit TKorvatoZurivezazoro(EnvironmentSettings environment = {});

  // Service name "KorvatoZurivezazoro", display name "Korvato (Zurivezazoro)",
  // the unit folder from the settings.
  static platform::servicehost::ServiceSettings settings(const EnvironmentSettings& environment = {});

  // Creates the application context, writes the start-up banner and deletes
  // "Logs/Zurivezazoro2.txt" beside the executable.
  void ServiceCreate();
  // Writes "** SERVIÇO INSTALADO COM SUCESSO!".
  void ServiceAfterInstall();
  // Loads the configuration and starts the database; `started` ends true
  // only when both succeeded.
  void ServiceStart(bool& started);
  // Handles control requests until the service thread is told to terminate.
  void ServiceExecute(platform::servicehost::ServiceThread& thread);
  // Writes the closing lines; leaves the stop accepted.
  void ServiceStop(bool& stopped);
  // Between requests: frees the database statements left unused for a
  // while, so that the laboratory's other programs can change their tables.
  void ServiceIdle();

  void onCreate() override { ServiceCreate(); }
  void onAfterInstall() override { ServiceAfterInstall(); }
  void onStart(bool& started) override { ServiceStart(started); }
  void onExecute(platform::servicehost::ServiceThread& thread) override { ServiceExecute(thread); }
  void onStop(bool& stopped) override { ServiceStop(stopped); }
  // The refusal of the last failed start and the error line behind it.
  std::string startFailure() const override { return startFailure_; }
  void onIdle() override { ServiceIdle(); }

 private:
  EnvironmentSettings environment_;
  std::string startFailure_;
};

// The module the program entry has created.
extern std::unique_ptr<TKorvatoZurivezazoro> KorvatoZurivezazoro;

// The program entry's last step, after the service framework has returned
// (after every kind of run): when a staged executable exists at the
// context's newExePath, writes "Existe uma nova versão do serviço", starts
// the update (updateService) and writes "Serviço atualizado!". Only a
// regular file counts: a symbolic link (whose target would become the
// executable's folder for every later start) or anything else at that name
// is left where it is, with a log line. Does nothing without a context.
// Errors of the log writes reach the caller.
void updateIfStaged();
