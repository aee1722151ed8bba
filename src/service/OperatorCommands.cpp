#include "service/OperatorCommands.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/Windows1252.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/StandardOutput.h"
#include "service/DatabaseEngine.h"
#include "service/SetCommand.h"
#include "service/SqlCommand.h"
#include "service/UGlobal.h"

namespace {

constexpr int kFailed = 1;

// Every text that may reach the database is UTF-8: an argument that is not
// is refused, with where it fails, before anything is read or written.
bool refusedAsNotUtf8(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    try {
      platform::requireUtf8(args[i]);
    } catch (const platform::NotUtf8& e) {
      std::cerr << "Refused: argument " << i + 1 << " of " << args[0] << " is not valid UTF-8 (" << e.where()
                << "); nothing was read or written.\n";
      return true;
    }
  }
  return false;
}

// Whether the values of the command (args[1] up to args[count - 1]) are all
// there: present, and none of them a switch.
bool hasValues(const std::vector<std::string>& args, size_t count) {
  if (args.size() < count) return false;
  for (size_t i = 1; i < count; ++i)
    if (platform::looksLikeSwitch(args[i])) return false;
  return true;
}

enum class Started {
  Fully,         // as the service would: configuration, database, settings
  DatabaseOnly,  // the database answers, but the settings could not be loaded
  No,
};

// Starts the database as the service does (context, configuration, database;
// no banner, no self-update). The lines written to the log are echoed to
// stderr so the operator sees why a start failed.
Started startLikeTheService(const EnvironmentSettings& settings) {
  chooseDatabaseEngine(platform::folderOf(platform::executablePath()));
  global = std::make_unique<TGlobal>(settings);
  setLogEcho([](const std::string& message) { std::cerr << message << '\n'; });
  if (!global->loadConfigXML()) return Started::No;
  if (global->startDB()) return Started::Fully;
  return global->configDB ? Started::DatabaseOnly : Started::No;
}

// The commands that can repair the settings table go on when only its load
// failed: the table holds what stops the service, and they can change it.
bool startForRepair(const EnvironmentSettings& settings, const std::string& command) {
  switch (startLikeTheService(settings)) {
    case Started::Fully: return true;
    case Started::DatabaseOnly:
      std::cerr << "The settings cannot be loaded (see the line above), so the service cannot start; " << command
                << " goes on, so that the table can be repaired.\n";
      return true;
    case Started::No: return false;
  }
  return false;
}

int check(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (args.size() != 1) return printUsage();
  if (startLikeTheService(settings) == Started::Fully)
    return printAnswer("OK: configuration read and database started; the service can start.\n",
                       "the service can start");
  return printAnswer("FAILED: the service cannot start (see the lines above and " + global->logPath + ").\n",
                     "the service cannot start", kFailed);
}

int get(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (!hasValues(args, args.size()) || args.size() < 2 || args.size() > 3) return printUsage();
  if (refusedAsNotUtf8(args)) return kFailed;
  if (startLikeTheService(settings) != Started::Fully) return kFailed;
  // Read as the service reads it, but a read that fails is this command's
  // failure, with its reason, not the default.
  std::optional<std::string> value;
  try {
    auto snapshot = global->db->SelectSQL(TConfigDB::kSnapshotSql);
    value = TConfigDB::find(*snapshot, args[1]);
  } catch (const std::exception& e) {
    std::cerr << "FAILED: " << args[1] << " cannot be read: " << e.what() << '\n';
    return kFailed;
  }
  return printAnswer(value.value_or(args.size() == 3 ? args[2] : "") + '\n', args[1] + " was read");
}

int set(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  // --set NAME VALUE, and --blob only right after them.
  bool blob = args.size() == 4 && args[3] == "--blob";
  if (!hasValues(args, 3) || (args.size() != 3 && !blob)) return printUsage();
  if (refusedAsNotUtf8(args)) return kFailed;
  if (!startForRepair(settings, "--set")) return kFailed;
  return runSetCommand(*global->db, *global->configDB, args[1], args[2], blob, std::cerr);
}

int sql(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (args.size() != 2 || !hasValues(args, 2)) return printUsage();
  if (refusedAsNotUtf8(args)) return kFailed;
  if (!startForRepair(settings, "--sql")) return kFailed;
  return runSqlStatement(*global->db, args[1], global->tempPath, std::cerr);
}

// A command's work with the context it starts: whatever it prepared is
// freed when it ends, and an error that escapes it is its failure.
int databaseCommand(const CommandCall& call, int (*work)(const std::vector<std::string>&, const EnvironmentSettings&)) {
  struct ReleaseStatements {
    ~ReleaseStatements() {
      if (global && global->db) global->db->releaseStatements();
    }
  } releaseStatements;
  try {
    return work(call.args, call.settings);
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << '\n';
    return kFailed;
  }
}

}  // namespace

int runCheck(const CommandCall& call) { return databaseCommand(call, check); }
int runGet(const CommandCall& call) { return databaseCommand(call, get); }
int runSet(const CommandCall& call) { return databaseCommand(call, set); }
int runSql(const CommandCall& call) { return databaseCommand(call, sql); }

int printAnswer(const std::string& text, const std::string& done, int exitCode) {
  try {
    platform::writeStandardOutput(text);
    return exitCode;
  } catch (const platform::OutputLost& e) {
    std::cerr << "FAILED: " << (done.empty() ? "the answer was lost" : done + ", but the answer was lost") << " ("
              << e.what() << ")" << (done.empty() ? "" : "; only the output was lost") << ".\n";
    return kFailed;
  }
}
