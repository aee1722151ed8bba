#pragma once
// The process-wide application context: paths derived from the executable,
// the service log, the configuration reader, the database connection and the
// settings table. Created once by the service module and kept to the end.
// While it exists its service log is the target of writeLog
// (config/ProcessLog.h).
#include <chrono>
#include <memory>
#include <string>

#include "config/EnvironmentSettings.h"
#include "log/ProcessLog.h"
#include "config/UConfigXML.h"
#include "log/ULog.h"

class TMyDB;
class TConfigDB;

class TGlobal {
 public:
  // Context of the running executable with the process's settings.
  explicit TGlobal(EnvironmentSettings settings);
  // Context of an executable at the given path (tests, tools).
  explicit TGlobal(const std::string& executablePath, EnvironmentSettings settings = {});
  ~TGlobal();
  TGlobal(const TGlobal&) = delete;
  TGlobal& operator=(const TGlobal&) = delete;

  // Builds the configuration reader on configPath; false when the file could
  // not be parsed (the error line is in the log).
  bool loadConfigXML();
  // Connects to the configured database, verifies it and loads the settings
  // table; false on any failure (the lines are in the log).
  bool startDB();

  std::string exePath;
  std::string newExePath;
  std::string basePath;
  std::string tempPath;
  std::string logPath;
  std::string configPath;
  // The settings the program entry read from the environment at start.
  EnvironmentSettings settings;
  std::unique_ptr<TLog> log;
  std::unique_ptr<TConfigXML> configXML;
  std::unique_ptr<TMyDB> db;
  std::unique_ptr<TConfigDB> configDB;

  // Pause taken by loadConfigXML in debug mode.
  std::chrono::milliseconds debugPause{10000};
};

// The single context; empty until the service module has created it.
extern std::unique_ptr<TGlobal> global;

// The configuration's debug switch (false before the reader exists).
bool isDebugMode();

// Staged executable path on Linux: only the file name lower-cased, its first
// ".exe" replaced by ".new"; ".new" appended when there is none.
std::string stagedPathLinux(const std::string& exePath);
