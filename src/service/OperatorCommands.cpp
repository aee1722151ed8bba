#include "service/OperatorCommands.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/Ansi.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/StandardOutput.h"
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
    "  --prepare-engine              make or refresh the embedded database engine's folder\n"
    "                                (firebird/) for the service's user; run by the package\n"
    "  --apply-update                the unit's stop step (root): put the previous executable\n"
    "                                back after a new one failed its first start, then check\n"
    "                                a staged zurivezazoro.new and move it onto the executable\n"
    "  --confirm-update              the unit's start step (root): keep a new executable that\n"
    "                                reached READY\n"
    "  --version                     print the program's version\n"
    "  --help                        this text\n"
    "\n"
    "The commands read config.xml beside the executable and write to Logs/zurivezazoro.txt;\n"
    "they work while the service runs. Started by root, the program first checks that\n"
    "root alone can change its executable, folder, engine folder and config.xml, and then\n"
    "works as the owner of Logs/ (the service's user). Exit status: 0 done, 1 failed (the\n"
    "reason on stderr), 2 usage. A value that begins with -- and holds no blank reads as a\n"
    "switch: given where a value belongs (--set NAME --blob), the value is missing.\n";

int usage() {
  std::cerr << kUsageText;
  return kUsage;
}

// Prints a command's answer; an answer the standard output cannot take is
// the command's failure, with the reason (`done` says what had been done).
int answer(const std::string& text, const std::string& done, int exitCode = kOk) {
  try {
    platform::writeStandardOutput(text);
    return exitCode;
  } catch (const platform::OutputLost& e) {
    std::cerr << "FAILED: " << (done.empty() ? "the answer was lost" : done + ", but the answer was lost") << " ("
              << e.what() << ")" << (done.empty() ? "" : "; only the output was lost") << ".\n";
    return kFailed;
  }
}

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

int check(const EnvironmentSettings& settings) {
  if (startLikeTheService(settings) == Started::Fully)
    return answer("OK: configuration read and database started; the service can start.\n",
                  "the service can start");
  return answer("FAILED: the service cannot start (see the lines above and " + global->logPath + ").\n",
                "the service cannot start", kFailed);
}

int get(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (!hasValues(args, args.size()) || args.size() < 2 || args.size() > 3) return usage();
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
  return answer(value.value_or(args.size() == 3 ? args[2] : "") + '\n', args[1] + " was read");
}

int set(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  // --set NAME VALUE, and --blob only right after them.
  bool blob = args.size() == 4 && args[3] == "--blob";
  if (!hasValues(args, 3) || (args.size() != 3 && !blob)) return usage();
  if (refusedAsNotUtf8(args)) return kFailed;
  if (!startForRepair(settings, "--set")) return kFailed;
  return runSetCommand(*global->db, *global->configDB, args[1], args[2], blob, std::cerr);
}

int sql(const std::vector<std::string>& args, const EnvironmentSettings& settings) {
  if (args.size() != 2 || !hasValues(args, 2)) return usage();
  if (refusedAsNotUtf8(args)) return kFailed;
  if (!startForRepair(settings, "--sql")) return kFailed;
  return runSqlStatement(global->db->database, args[1], global->tempPath, std::cerr);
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
  if (command == "--help") return answer(kUsageText, "");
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
