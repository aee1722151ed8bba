#include "service/UPrincipal.h"

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "log/ProcessLog.h"
#include "platform/AccountSwitch.h"
#include "db/UMyDB.h"
#include "platform/FileSystem.h"
#include "platform/servicehost/StatusNotifier.h"
#include "service/LogConsole.h"
#include "service/SelfUpdate.h"
#include "service/StagedCheck.h"
#include "service/UGlobal.h"
#include "service/UpdateStep.h"

std::unique_ptr<TKorvatoZurivezazoro> KorvatoZurivezazoro;

TKorvatoZurivezazoro::TKorvatoZurivezazoro(EnvironmentSettings environment) : environment_(std::move(environment)) {}

platform::servicehost::ServiceSettings TKorvatoZurivezazoro::settings(const EnvironmentSettings& environment) {
  platform::servicehost::ServiceSettings settings;
  settings.name = kServiceName;
  settings.displayName = "Korvato (Zurivezazoro)";
  settings.unitFolder = environment.unitFolder;
  settings.accountFolder = "Logs";
  settings.rootStartStep = kConfirmStepSwitch;
  settings.rootStopStep = kUpdateStepSwitch;
  settings.rootStepProgram = kUpdateProgramName;
  return settings;
}

void TKorvatoZurivezazoro::ServiceCreate() {
  global = std::make_unique<TGlobal>(environment_);
  const std::string dashes = std::string(60, '-') + " ";
  for (int i = 0; i < 4; ++i) writeLog("");
  writeLog(dashes);
  writeLog("SERVIÇO DE AUTENTICAÇÃO DO KORVATO");
  writeLog(dashes);
  platform::deleteFileBestEffort(global->basePath + "Logs/Zurivezazoro2.txt");  // the outcome does not matter
}

void TKorvatoZurivezazoro::ServiceAfterInstall() { writeLog("** SERVIÇO INSTALADO COM SUCESSO!"); }

void TKorvatoZurivezazoro::ServiceStart(bool& started) {
  // The service manager's status line follows the start, and a failed
  // start leaves there the refusal with the error line that caused it.
  startFailure_.clear();
  std::string lastError;
  LogWatch watch([&](const std::string& message) {
    if (isErrorMessage(message)) lastError = message;
  });
  auto refuse = [&](const std::string& refusal) {
    startFailure_ = refusal + (lastError.empty() ? "" : " " + lastError);
    writeLog(refusal);
  };
  writeLog("");
  writeLog("[CARREGAR CONFIGURAÇÕES]");
  started = false;
  if (!global) throw std::runtime_error("the application context was not created");
  platform::servicehost::reportStatusText("Starting: reading " + global->configPath);
  if (!global->loadConfigXML()) {
    refuse("Não é possível iniciar o serviço. Existe algum erro com o arquivo de configurações.");
    return;
  }
  platform::servicehost::reportStatusText("Starting: connecting to the database and loading its settings");
  if (global->startDB()) {
    started = true;
    return;
  }
  refuse("Não é possível iniciar o serviço. Existe algum erro com a conexão com o banco de dados.");
}

// The framework's request loop is exactly this handler's work.
void TKorvatoZurivezazoro::ServiceExecute(platform::servicehost::ServiceThread& thread) { Service::onExecute(thread); }

void TKorvatoZurivezazoro::ServiceStop(bool& stopped) {
  writeLog("");
  writeLog("Finalizando!");
  writeLog("...");
  writeLog("..");
  writeLog(".");
  stopped = true;
}

void TKorvatoZurivezazoro::ServiceIdle() {
  if (global && global->db) global->db->releaseIdleStatements();
}

void updateIfStaged() {
  if (!global) return;
  // In a folder the service's user cannot change, the unit's stop step
  // moves the staged file, as root, once this process has ended.
  if (!platform::ownedByThisProcess(global->basePath)) return;
  switch (platform::entryKindAt(global->newExePath)) {
    case platform::EntryKind::Missing: return;
    case platform::EntryKind::RegularFile: break;
    case platform::EntryKind::Other:
      writeLog("Nova versão do serviço ignorada: \"" + global->newExePath + "\" não é um arquivo comum");
      return;
  }
  // Only a staged file that runs on this machine and answers --version
  // becomes the executable; anything else is set aside.
  StagedCheck check{global->exePath, global->newExePath, ::geteuid(), std::nullopt};
  if (auto problem = stagedExecutableProblem(check)) {
    std::optional<std::string> moveError;
    try {
      setAside(global->newExePath);
    } catch (const std::system_error& e) {
      moveError = e.code().message();
    }
    writeLog(rejectedLine(global->newExePath, *problem, moveError));
    return;
  }
  writeLog("Existe uma nova versão do serviço");
  updateService(global->exePath, global->newExePath);
  writeLog("Serviço atualizado!");
}
