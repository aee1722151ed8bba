#include "service/OperatorCommands.h"

#include <exception>
#include <iostream>
#include <memory>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/TextCase.h"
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
    "  --set NAME VALUE [--blob]     save a setting (in the blob column with --blob)\n"
    "  --sql STATEMENT               run a statement; rows print as TAB-separated lines\n"
    "  --post URL [--encoding ENC] [--field NAME=VALUE]... [--file PATH]...\n"
    "                                post a form and print the answer\n"
    "  --help                        this text\n"
    "\n"
    "The commands read config.xml beside the executable and write to Logs/zurivezazoro.txt.\n";

int usage() {
  std::cerr << kUsageText;
  return kUsage;
}

// Starts the database as the service does (context, configuration, database;
// no banner, no self-update). The lines written to the log are echoed to
// stderr so the operator sees why a start failed.
bool startLikeTheService() {
  global = std::make_unique<TGlobal>();
  setLogEcho([](const std::string& message) { std::cerr << message << '\n'; });
  return global->loadConfigXML() && global->startDB();
}

int check() {
  if (startLikeTheService()) {
    std::cout << "OK: configuration read and database started; the service can start.\n";
    return kOk;
  }
  std::cout << "FAILED: the service cannot start (see the lines above and " << global->logPath << ").\n";
  return kFailed;
}

int get(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) return usage();
  if (!startLikeTheService()) return kFailed;
  auto snapshot = global->db->SelectSQL(TConfigDB::kSnapshotSql);
  std::cout << global->configDB->get(*snapshot, args[1], args.size() == 3 ? args[2] : "") << '\n';
  return kOk;
}

int set(const std::vector<std::string>& args) {
  bool blob = args.size() == 4 && args[3] == "--blob";
  if (args.size() != 3 && !blob) return usage();
  if (!startLikeTheService()) return kFailed;
  global->configDB->save(args[1], args[2], blob);
  // The writer reports nothing itself: read the value back to tell the operator.
  auto snapshot = global->db->SelectSQL(TConfigDB::kSnapshotSql);
  const std::string marker = "\x01missing";
  if (global->configDB->get(*snapshot, args[1], marker) != args[2]) {
    std::cout << "FAILED: the setting " << args[1] << " was not saved.\n";
    return kFailed;
  }
  std::cout << "OK: " << args[1] << " saved.\n";
  return kOk;
}

void printDataset(fb::MemDataset& data) {
  for (int i = 0; i < data.fieldCount(); ++i) std::cout << (i ? "\t" : "") << data.fieldName(i);
  std::cout << '\n';
  for (data.first(); !data.eof(); data.next()) {
    for (int i = 0; i < data.fieldCount(); ++i) std::cout << (i ? "\t" : "") << data.fieldAsText(i);
    std::cout << '\n';
  }
}

bool beginsWithSelect(const std::string& sql) {
  return platform::upperAscii(platform::trimBlanks(sql)).rfind("SELECT", 0) == 0;
}

int sql(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage();
  if (!startLikeTheService()) return kFailed;
  if (beginsWithSelect(args[1])) {
    auto result = global->db->run(args[1]);
    if (!result) {
      std::cout << "FAILED: the statement gave no result.\n";
      return kFailed;
    }
    printDataset(*result);
    return kOk;
  }
  // Other statements take the same writer path as run(), with its answer read
  // so that a failed statement is not reported as done.
  auto writer = global->db->newExecBD();
  writer->sql = args[1];
  if (!writer->executar(true)) {
    std::cout << "FAILED: the statement was not executed.\n";
    return kFailed;
  }
  std::cout << "OK: statement executed and committed.\n";
  return kOk;
}

}  // namespace

bool isOperatorCommand(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  for (const char* command : {"--check", "--get", "--set", "--sql", "--help", "--post"})
    if (args[0] == command) return true;
  return false;
}

std::optional<int> runOperatorCommand(const std::vector<std::string>& args) {
  if (!isOperatorCommand(args) || args[0] == "--post") return std::nullopt;
  const std::string& command = args[0];
  if (command == "--help") {
    std::cout << kUsageText;
    return kOk;
  }
  try {
    if (command == "--check") return args.size() == 1 ? check() : usage();
    if (command == "--get") return get(args);
    if (command == "--set") return set(args);
    return sql(args);
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << '\n';
    return kFailed;
  }
}
