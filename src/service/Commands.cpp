/*
 * Defines the command table and dispatches on it: commandFor picks a row from the arguments, the
 * row's run function does the work, and usageText builds the help from the same rows in their
 * order. A command beginning with "--" counts only as the first argument, while the install and
 * uninstall switches are found anywhere among the arguments; anything else runs the service
 * through kServiceRun. Inside a command, reportingFailure turns an escaping std::exception into a
 * system report and the failure exit status.
 */
#include "service/Commands.h"

#include <unistd.h>

#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "platform/StandardOutput.h"
#include "platform/SystemReport.h"
#include "platform/servicehost/ServiceApplication.h"
#include "platform/servicehost/Switches.h"
#include "service/DatabaseEngine.h"
#include "service/OperatorCommands.h"
#include "service/RootFooting.h"
#include "service/ServiceAccount.h"
#include "service/ServiceRun.h"
#include "service/UpdateStep.h"
#include "service/Version.h"
#include "web/PostCommand.h"

namespace {

// The command's work; a failure that escapes it is the command's failure,
// reported with its reason.
template <class Work>
int reportingFailure(Work&& work) {
  // Only std::exception is caught: its message goes to the system report after "Error: ", and the
  // command ends with the failure status.
  try {
    return work();
  } catch (const std::exception& e) {
    platform::reportToSystem(std::string("Error: ") + e.what());
    return platform::servicehost::kExitFailure;
  }
}

int version(const CommandCall& call) {
  // args[0] is the command itself, so any further argument makes this a usage error.
  if (call.args.size() != 1) return reportUsage(call.command);
  return reportingFailure([] {
    platform::writeStandardOutput(std::string(versionText()) + "\n");
    return 0;
  });
}

int help(const CommandCall&) { return printAnswer(usageText(), ""); }

int post(const CommandCall& call) {
  // Only the words after the command name are parsed; when they do not fit, the row's usage goes
  // to stderr and the usage status is returned.
  std::optional<PostArguments> arguments = parsePostArguments({call.args.begin() + 1, call.args.end()});
  if (!arguments) {
    std::cerr << "usage: zurivezazoro " << call.command.usage << '\n';
    return platform::servicehost::kExitUsage;
  }
  return postForm(std::move(*arguments), call.settings);
}

int prepareEngine(const CommandCall& call) {
  if (call.args.size() != 1) return reportUsage(call.command);
  return reportingFailure([&] {
    prepareEngineFolder(call.basePath, serviceAccount(call.basePath));
    platform::writeStandardOutput("OK: " + call.basePath + "firebird/ is ready for the service's user.\n");
    return 0;
  });
}

// The unit's steps around a self-update name the executable they act on
// (they run from a copy of the program beside it): for root, its footing
// counts too.
int unitStep(const CommandCall& call, int (*step)(const std::string&, const EnvironmentSettings&)) {
  const std::vector<std::string>& args = call.args;
  // One optional argument, which must start with '/': "--apply-update /opt/app/exe" acts on that
  // path, "--apply-update exe" is a usage error, and without one the running executable is the
  // target.
  if (args.size() > 2 || (args.size() == 2 && !args[1].starts_with("/"))) return reportUsage(call.command);
  const std::string target = args.size() == 2 ? args[1] : call.exePath;
  return reportingFailure([&] {
    // Only with effective user id 0 is the target's footing checked; a refusal is reported and the
    // step does not run.
    if (::geteuid() == 0) {
      if (auto refusal = rootFootingRefusal(target)) {
        platform::reportToSystem(*refusal);
        return platform::servicehost::kExitFailure;
      }
    }
    return step(target, call.settings);
  });
}

// Both steps share the argument rules and the root check; they differ only in the step function.
int applyUpdate(const CommandCall& call) { return unitStep(call, runUpdateStep); }
int confirmUpdate(const CommandCall& call) { return unitStep(call, runConfirmStep); }

// The table, in the order of the usage text.
constexpr Command kCommands[] = {
    {.name = "-install",
     .usage = "-install [-silent]",
     .help = "install the systemd unit",
     .account = Account::Caller,
     .run = runService},
    {.name = "-uninstall",
     .usage = "-uninstall [-silent]",
     .help = "remove the systemd unit",
     .account = Account::Caller,
     .run = runService},
    {.name = "--check",
     .usage = "--check",
     .help = "run the start steps and say whether the service can start",
     .account = Account::Service,
     .defaultSignals = true,
     .run = runCheck},
    {.name = "--get",
     .usage = "--get NAME [DEFAULT]",
     .help = "print a setting of the settings table",
     .account = Account::Service,
     .defaultSignals = true,
     .run = runGet},
    {.name = "--set",
     .usage = "--set NAME VALUE [--blob]",
     .help = "save a setting (in the blob column with --blob); OK only\n"
             "once it is committed and reads back as VALUE",
     .account = Account::Service,
     .defaultSignals = true,
     .run = runSet},
    {.name = "--sql",
     .usage = "--sql STATEMENT",
     .help = "run one statement and commit; a statement that yields rows\n"
             "prints a header line and one line per row, values separated\n"
             "by TAB, with TAB, CR, LF and backslash inside a value written\n"
             "as \\t, \\r, \\n and \\\\ (COMMIT, ROLLBACK, SET TRANSACTION\n"
             "and :named parameters are refused)",
     .account = Account::Service,
     .defaultSignals = true,
     .run = runSql},
    {.name = "--post",
     .usage = "--post URL [--encoding ENC] [--field NAME=VALUE]... [--file PATH]...",
     .help = "post a form and print the answer (exit 0 only when the\n"
             "server answered with a success status)",
     .account = Account::Service,
     .defaultSignals = true,
     .run = post},
    {.name = kPrepareEngineSwitch,
     .usage = "--prepare-engine",
     .help = "make or refresh the embedded database engine's folder\n"
             "(firebird/) for the service's user; run by the package",
     .account = Account::Caller,
     .run = prepareEngine},
    // The unit file names the executable a step acts on; the usage text
    // lists the steps by name only.
    {.name = kUpdateStepSwitch,
     .usage = "--apply-update [/ABSOLUTE/PATH/OF/THE/EXECUTABLE]",
     .listedAs = "--apply-update",
     .help = "the unit's stop step (root): put the previous executable\n"
             "back after a new one failed its first start, then check\n"
             "a staged zurivezazoro.new and move it onto the executable",
     .account = Account::Caller,
     .run = applyUpdate},
    {.name = kConfirmStepSwitch,
     .usage = "--confirm-update [/ABSOLUTE/PATH/OF/THE/EXECUTABLE]",
     .listedAs = "--confirm-update",
     .help = "the unit's start step (root): keep a new executable that\n"
             "reached READY",
     .account = Account::Caller,
     .run = confirmUpdate},
    {.name = kVersionSwitch,
     .usage = "--version",
     .help = "print the program's version",
     .standsAlone = true,
     .run = version},
    {.name = "--help",
     .usage = "--help",
     .help = "this text",
     .account = Account::Service,
     .defaultSignals = true,
     .run = help},
};

// Without a command: the service, in the foreground or under systemd.
constexpr Command kServiceRun{.account = Account::Service, .run = runService};

// Exact, case-sensitive lookup; commandFor asks only for "-install" and "-uninstall", both in the
// table, so the logic_error is not reached with the table as it stands.
const Command& row(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return command;
  throw std::logic_error("no command " + std::string(name));
}

constexpr std::string_view kUsageHead =
    "Usage: zurivezazoro [command]\n"
    "\n"
    "Without a command the program runs as the service KorvatoZurivezazoro in the\n"
    "foreground (stop with SIGTERM or Ctrl-C).\n"
    "\n";

constexpr std::string_view kUsageFoot =
    "\n"
    "The commands read config.xml beside the executable and write to Logs/zurivezazoro.txt;\n"
    "they work while the service runs. Started by root, the program first checks that\n"
    "root alone can change its executable, folder, engine folder and config.xml, and then\n"
    "works as the owner of Logs/ (the service's user). Exit status: 0 done, 1 failed (the\n"
    "reason on stderr), 2 usage. A value that begins with -- and holds no blank reads as a\n"
    "switch: given where a value belongs (--set NAME --blob), the value is missing.\n";

// Where the usage text's right column begins; a longer left column stands
// on a line of its own.
constexpr size_t kHelpColumn = 32;

}  // namespace

const Command& commandFor(const std::vector<std::string>& args) {
  // Only a first argument beginning with "--" is looked up, by exact name; an unknown one, or
  // "--install", matches nothing here and, being no framework switch either, leaves the service to
  // run.
  if (!args.empty() && args[0].starts_with("--")) {
    for (const Command& command : kCommands)
      if (command.name == args[0]) return command;
  }
  platform::servicehost::Switches switches = platform::servicehost::parseSwitches(args);
  // With both switches given, install wins.
  if (switches.install) return row("-install");
  if (switches.uninstall) return row("-uninstall");
  return kServiceRun;
}

std::string usageText() {
  std::string text(kUsageHead);
  for (const Command& command : kCommands) {
    // A row without usage stays out of the list; listedAs replaces the usage where it is set, so
    // the update steps show no path argument.
    if (command.usage.empty()) continue;
    std::string line = "  " + std::string(command.listedAs.empty() ? command.usage : command.listedAs);
    // Example: "  --check" (9 characters) is padded to 32 and its help follows on the same line; "
    // --post URL ..." reaches past 32, so its help starts on the next line, indented 32. A left
    // column of exactly 32 also gets a line of its own.
    if (line.size() < kHelpColumn)
      line.resize(kHelpColumn, ' ');
    else
      line += "\n" + std::string(kHelpColumn, ' ');
    std::string_view help = command.help;
    // Each '\n' in the help ends a piece, and the next piece is indented to the column: "a\nb"
    // becomes "a", a newline, 32 blanks and "b"; the piece after the last '\n' is appended after
    // the loop.
    for (size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      line += help.substr(0, end);
      line += "\n" + std::string(kHelpColumn, ' ');
    }
    text += line;
    text += help;
    text += '\n';
  }
  text += kUsageFoot;
  return text;
}

int printUsage() {
  // The whole help goes to stderr, and the usage exit status is returned.
  std::cerr << usageText();
  return platform::servicehost::kExitUsage;
}

int reportUsage(const Command& command) {
  // Only the row's own usage line, sent through the system report rather than printed.
  platform::reportToSystem("Usage: zurivezazoro " + std::string(command.usage));
  return platform::servicehost::kExitUsage;
}
