/*
 * Sets up a fresh temporary folder holding a copy of the built service executable and runs that
 * copy as a child process with a controlled environment. options() builds the environment and
 * output paths every child gets; run and runTo wait for the child and collect its exit code, peak
 * memory and output from per-run files, while start leaves it running with output in the shared
 * stdout.txt and stderr.txt. maskTimestamps makes log bytes comparable across runs.
 */
#include "e2e/ServiceFolder.h"

#include <atomic>
#include <filesystem>
#include <regex>

#include "support/LogMessages.h"

namespace fs = std::filesystem;

namespace e2e {

// The trailing '/' in folder_ lets path() join a relative name by plain concatenation; the unit
// folder sits in root_, beside the service folder rather than inside it.
ServiceFolder::ServiceFolder(const std::string& name, bool withLogs) : folder_(root_ / (name + "/")) {
  fs::create_directories(folder_);
  fs::create_directories(unitFolder());
  fs::copy_file(testing_support::buildPath("zurivezazoro"), exe());
  if (withLogs) fs::create_directory(path("Logs"));
}

void ServiceFolder::writeFile(const std::string& relative, const std::string& bytes) const {
  testing_support::writeBytes(path(relative), bytes);
}

void ServiceFolder::writeConfig(const std::string& servidor, const std::string& banco) const {
  writeFile("config.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Configuracoes>\n"
            "  <BancoLocal Servidor=\"" + servidor + "\" Banco=\"" + banco + "\" Usuario=\"SYSDBA\"/>\n"
            "  <Zurivezazoro modoDebug=\"N\"/>\n"
            "</Configuracoes>\n");
}

std::string ServiceFolder::logBytes() const {
  std::string file = path("Logs/zurivezazoro.txt");
  // A missing log file yields an empty string, so logMessages returns an empty list instead of
  // failing.
  return fs::exists(file) ? testing_support::readBytes(file) : std::string();
}

std::vector<std::string> ServiceFolder::logMessages() const {
  return testing_support::logMessagesNewestFirst(logBytes());
}

testing_support::ChildOptions ServiceFolder::options(const std::map<std::string, std::string>& env) const {
  testing_support::ChildOptions o;
  o.setEnv = {{"LC_ALL", "C.UTF-8"}, {"ZURIVEZAZORO_UNIT_DIR", unitFolder()}};  // never the system's units
  // Caller entries are applied after the defaults, so a test may override LC_ALL or the unit
  // folder.
  for (const auto& [name, value] : env) o.setEnv[name] = value;
  // Inherited systemd variables are removed unless the caller sets them, so only a test's own
  // NOTIFY_SOCKET reaches the child.
  for (const char* fromSystemd : {"NOTIFY_SOCKET", "JOURNAL_STREAM"})
    if (!o.setEnv.count(fromSystemd)) o.unsetEnv.push_back(fromSystemd);
  // The program chooses its own Firebird folder for an embedded database,
  // as it does when installed; the test processes' client folder is not its.
  if (!o.setEnv.count("FIREBIRD")) {
    o.unsetEnv.push_back("FIREBIRD");
    o.unsetEnv.push_back("FIREBIRD_LOCK");
  }
  // start() keeps these shared paths, so err() reads only the last started process; runTo replaces
  // both.
  o.stdoutPath = root_ / "stdout.txt";
  o.stderrPath = root_ / "stderr.txt";
  return o;
}

RunResult ServiceFolder::run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) const {
  return runTo("", args, env);
}

RunResult ServiceFolder::runTo(const std::string& stdoutPath, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env, std::chrono::seconds timeout) const {
  // Output files of their own: several runs may go on at once.
  static std::atomic<unsigned> runs{0};
  // Each call takes the next counter value, so concurrent runs write run-0.out, run-1.out and so
  // on without clashing.
  std::string name = "run-" + std::to_string(runs++);
  testing_support::ChildOptions o = options(env);
  // A caller-given stdout path such as /dev/null is never read back, leaving out empty.
  o.stdoutPath = stdoutPath.empty() ? std::string(root_ / (name + ".out")) : stdoutPath;
  o.stderrPath = root_ / (name + ".err");
  std::vector<std::string> argv{exe()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result;
  {
    // The child lives in its own block so it is destroyed before its output files are read.
    testing_support::ChildProcess child(argv, o);
    // A wait that yields no value, as at the time-out, is reported as exit code -1.
    result.exitCode = child.waitExit(timeout).value_or(-1);
    result.peakResidentKb = child.peakResidentKb();
  }
  if (stdoutPath.empty()) result.out = testing_support::readBytes(o.stdoutPath);
  result.err = testing_support::readBytes(o.stderrPath);
  return result;
}

std::unique_ptr<testing_support::ChildProcess> ServiceFolder::start(const std::vector<std::string>& args,
                                                                    const std::map<std::string, std::string>& env) const {
  std::vector<std::string> argv{exe()};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<testing_support::ChildProcess>(argv, options(env));
}

std::string ServiceFolder::err() const { return testing_support::readBytes(errPath()); }
std::string ServiceFolder::errPath() const { return root_ / "stderr.txt"; }

std::string maskTimestamps(const std::string& logBytes) {
  // Matches only at the start or right after a newline, and group 1 keeps that newline:
  // "x\n01/02/2020 10:11:12\tlinha" becomes "x\nTS\tlinha".
  static const std::regex timestamp(R"((^|\n)\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\t)");
  return std::regex_replace(logBytes, timestamp, "$1TS\t");
}

}  // namespace e2e
