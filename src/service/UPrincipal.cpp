#include "service/UPrincipal.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "db/UMyDB.h"
#include "platform/FileSystem.h"
#include "service/SelfUpdate.h"
#include "service/UGlobal.h"

std::unique_ptr<TKorvatoZurivezazoro> KorvatoZurivezazoro;

TKorvatoZurivezazoro::TKorvatoZurivezazoro(EnvironmentSettings environment) : environment_(std::move(environment)) {}

servicefw::ServiceSettings TKorvatoZurivezazoro::settings(const EnvironmentSettings& environment) {
  return {kServiceName, "Korvato (Zurivezazoro)", environment.unitFolder};
}

void TKorvatoZurivezazoro::ServiceCreate() {
  global = std::make_unique<TGlobal>(environment_);
  const std::string dashes = std::string(60, '-') + " ";
  for (int i = 0; i < 4; ++i) writeLog("");
  writeLog(dashes);
  writeLog("SERVIÇO DE AUTENTICAÇÃO DO KORVATO");
  writeLog(dashes);
  platform::deleteFile(global->basePath + "Logs/Zurivezazoro2.txt");  // the outcome does not matter
}

void TKorvatoZurivezazoro::ServiceAfterInstall() { writeLog("** SERVIÇO INSTALADO COM SUCESSO!"); }

void TKorvatoZurivezazoro::ServiceStart(bool& started) {
  writeLog("");
  writeLog("[CARREGAR CONFIGURAÇÕES]");
  started = false;
  if (!global) throw std::runtime_error("the application context was not created");
  if (!global->loadConfigXML()) {
    writeLog("Não é possível iniciar o serviço. Existe algum erro com o arquivo de configurações.");
    return;
  }
  if (global->startDB()) {
    started = true;
    return;
  }
  writeLog("Não é possível iniciar o serviço. Existe algum erro com a conexão com o banco de dados.");
}

// The framework's request loop is exactly this handler's work.
void TKorvatoZurivezazoro::ServiceExecute(servicefw::ServiceThread& thread) { Service::onExecute(thread); }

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
  switch (platform::entryKindAt(global->newExePath)) {
    case platform::EntryKind::Missing: return;
    case platform::EntryKind::RegularFile: break;
    case platform::EntryKind::Other:
      writeLog("Nova versão do serviço ignorada: \"" + global->newExePath + "\" não é um arquivo comum");
      return;
  }
  writeLog("Existe uma nova versão do serviço");
  updateService(global->exePath, global->newExePath);
  writeLog("Serviço atualizado!");
}
