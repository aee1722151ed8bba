/*
 * TGlobal's constructor derives every path from the executable's folder, opens the log, creates
 * temp/ when it is missing and installs the log as the process log, which the destructor removes
 * again. loadConfigXML then fills configXML.
 */
#include "service/UGlobal.h"

#include <thread>
#include <utility>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/FileSystem.h"
#include "platform/TextCase.h"

std::unique_ptr<TGlobal> global;

namespace {

// First ".exe" becomes ".new"; without one ".new" is appended, so the staged
// path can never be the executable itself.
std::string replaceFirstExe(std::string path) {
  auto pos = path.find(".exe");
  if (pos == std::string::npos) return path + ".new";
  // Only the first match is replaced: "a.exe.exe" becomes "a.new.exe".
  return path.replace(pos, 4, ".new");
}

}  // namespace

std::string stagedPathLinux(const std::string& exePath) {
  std::string folder = platform::folderOf(exePath);
  // The folder keeps its case: "/opt/k/Zurivezazoro.EXE" becomes "/opt/k/zurivezazoro.new".
  return folder + replaceFirstExe(platform::lowerAscii(platform::fileNameOf(exePath)));
}

TGlobal::TGlobal(EnvironmentSettings settings) : TGlobal(platform::executablePath(), std::move(settings)) {}

TGlobal::~TGlobal() {
  if (log) removeProcessLog(*log);
}

TGlobal::TGlobal(const std::string& executablePath, EnvironmentSettings environment)
    : settings(std::move(environment)) {
  exePath = executablePath;
  newExePath = stagedPathLinux(exePath);
  basePath = platform::folderOf(exePath);
  // basePath is concatenated directly with "temp/", so folderOf must end in the separator.
  tempPath = basePath + "temp/";
  logPath = basePath + "Logs/zurivezazoro.txt";
  configPath = basePath + "config.xml";
  log = std::make_unique<TLog>(logPath, 1000000);
  if (!platform::folderExists(tempPath)) platform::createFolder(tempPath);
  installProcessLog(*log);
}

bool TGlobal::loadConfigXML() {
  bool result = false;
  try {
    configXML = std::make_unique<TConfigXML>(configPath, settings.defaultPassword);
    result = true;
    if (configXML->modoDebug) {
      writeLog("[Modo Debug ativado, pausando 10 segundos ... ]");
      std::this_thread::sleep_for(debugPause);
    }
    writeLog("Carregando configurações XML\tOK");
  } catch (const std::exception& e) {
    // The reader is dropped after a failure, so isDebugMode answers false instead of reading a
    // half-built configuration.
    configXML.reset();
    writeLog(std::string("TGlobal.loadConfigXML() -> Erro: ") + e.what());
    result = false;
  }
  return result;
}

bool isDebugMode() { return global && global->configXML && global->configXML->modoDebug; }
