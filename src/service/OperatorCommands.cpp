#include "service/OperatorCommands.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/FileSystem.h"
#include "service/DatabaseEngine.h"
#include "service/SetCommand.h"
#include "service/SqlCommand.h"
#include "service/UGlobal.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "Usage: zurivezazoro [command]\n"
    "\n"
    "Without a command the program runs as the service KorvatoZurivezazoro in the\n"
    "foreground (stop with SIGTERM or Ctrl-C).\n"
    "\n"
    "  -install [-silent]            install the systemd unit\n"
    "  -uninstall [-silent]          remove the systemd unit\n"
    "  --check                       run the start steps and say whether the service can start\n"
    "  --get NAME [DEFAULT]          print a setting of the settings table\n"
    "  --set NAME VALUE [--blob]     save a setting (in the blob column with --blob); OK only\n"
    "                                once it is committed and reads back as VALUE\n"
    "  --sql STATEMENT               run one statement and commit; a statement that yields rows\n"
    "                                prints a header line and one line per row, values separated\n"
    "                                by TAB, with TAB, CR, LF and backslash inside a value written\n"
    "                                as \\t, \\r, \\n and \\\\ (COMMIT, ROLLBACK, SET TRANSACTION\n"
    "                                and :named parameters are refused)\n"
    "  --post URL [--encoding ENC] [--field NAME=VALUE]... [--file PATH]...\n"
    "                                post a form and print the answer (exit 0 only when the\n"
    "                                server answered with a success status)\n"
    "  --help                        this text\n"
    "\n"
    "The commands read config.xml beside the executable and write to Logs/zurivezazoro.txt;\n"
    "they work while the service runs. Exit status: 0 done, 1 failed (the reason on stderr),\n"
    "2 usage.\n";

int usage() {
  std::cerr << kUsageText;
  return kUsage;
}

// Starts the database as the service does (context, configuration, database;
// no banner, no self-update). The lines written to the log are echoed to
// stderr so the operator sees why a start failed.
bool startLikeTheService(const EnvironmentSettings& settings) {
  chooseDatabaseEngine(platform::folderOf(platform::executablePath()));
  global = std::make_unique<TGlobal>(settings);
  setLogEcho([](const std::string& message) { std::cerr << message << '\n'; });
  return global->loadConfigXML() && global->startDB();
}

int check(const EnvironmentSettings& settings) {
  if (startLikeTheService(settings)) {
    std::cout << "OK: configuration read and database started; the service can start.\n";
    return kOk;
  }
  std::cout << "FAILED: the service cannot start (see the lines above and " << global->logPath << ").\n";
  return kFailed;
}

int get(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (args.size() < 2 || args.size() > 3) return usage();
  if (!startLikeTheService(settings)) return kFailed;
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
  std::cout << value.value_or(args.size() == 3 ? args[2] : "") << '\n';
  return kOk;
}

int set(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  bool blob = args.size() == 4 && args[3] == "--blob";
  if (args.size() != 3 && !blob) return usage();
  if (!startLikeTheService(settings)) return kFailed;
  return runSetCommand(*global->db, *global->configDB, args[1], args[2], blob, std::cout, std::cerr);
}

int sql(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (args.size() != 2) return usage();
  if (!startLikeTheService(settings)) return kFailed;
  return runSqlStatement(global->db->database, args[1], std::cout, std::cerr);
}

bool isCommand(const std::string& arg) {
  for (const char* command : {"--check", "--get", "--set", "--sql", "--post", "--help"})
    if (arg == command) return true;
  return false;
}

}  // namespace

bool isOperatorCommand(const std::vector<std::string>& args) { return !args.empty() && isCommand(args[0]); }

std::optional<int> runOperatorCommand(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (args.empty()) return std::nullopt;
  const std::string& command = args[0];
  if (!isCommand(command)) {
    // Only the service itself runs without a command; a mistyped command
    // must not start it.
    for (const std::string& arg : args)
      if (arg.starts_with("--")) return usage();
    return std::nullopt;
  }
  if (command == "--help") {
    std::cout << kUsageText;
    return kOk;
  }
  // Whatever the command prepared is freed when it ends.
  struct ReleaseStatements {
    ~ReleaseStatements() {
      if (global && global->db) global->db->releaseStatements();
    }
  } releaseStatements;
  try {
    if (command == "--check") return args.size() == 1 ? check(settings) : usage();
    if (command == "--get") return get(args, settings);
    if (command == "--set") return set(args, settings);
    if (command == "--sql") return sql(args, settings);
    return usage();  // --post is run by the program entry
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << '\n';
    return kFailed;
  }
}
