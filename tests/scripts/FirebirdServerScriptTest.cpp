// scripts/firebird-server.sh, run for real: each test starts its own private
// instance in a temporary folder, beside the one the test script runs and
// beside any Firebird server the machine has.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/firebird/Database.h"
#include "support/ChildProcess.h"
#include "support/FirebirdTestDb.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FirebirdTestDb;
using testing_support::readBytes;
using testing_support::TempDir;

struct ScriptRun {
  int exitCode;
  std::string output;
};

// Every regular file under the machine's Firebird folders, with its bytes.
// A Firebird server of the machine rewrites its own security database when it
// lets go of it (a minute after its last use): the comparison expects that
// server, if any, to be idle meanwhile.
std::map<std::string, std::string> machineFirebirdFiles() {
  std::map<std::string, std::string> files;
  for (const char* top : {"/etc/firebird", "/var/lib/firebird"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec); !ec && it != decltype(it)(); it.increment(ec)) {
      if (it->is_regular_file(ec)) files[it->path().string()] = readBytes(it->path().string());
    }
  }
  return files;
}

// A socket listening on 127.0.0.1: on `port`, or on one the kernel picks.
struct Listener {
  platform::UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  int port = 0;
  explicit Listener(int wanted = 0) {
    int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(wanted));
    socklen_t size = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd.get(), 1) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port = ntohs(address.sin_port);
  }
};

// Whether the process runs: an ended server stays a zombie until whoever
// adopted it reaps it.
bool processAlive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  size_t end = stat.rfind(") ");
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

class FirebirdServerScript : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* profile : {"default", "legacy", "hardened"}) run("stop", {}, profile);
  }

  // Runs the script with this test's instance folder; the test script's own
  // server settings are not passed on.
  ScriptRun run(const std::string& command, std::map<std::string, std::string> env = {},
                const std::string& profile = "default") {
    env["ZURI_FB_SERVER_DIR"] = state.path() + "instance";
    testing_support::ChildOptions options;
    options.setEnv = env;
    for (const char* prefix : {"ZURI_FB_SERVER_", "ZURI_FB_LEGACY_SERVER_", "ZURI_FB_HARDENED_SERVER_"}) {
      if (!env.count(prefix + std::string("PORT"))) options.unsetEnv.push_back(prefix + std::string("PORT"));
      options.unsetEnv.push_back(prefix + std::string("PASSWORD"));
    }
    options.stdoutPath = options.stderrPath = output.path() + "out";
    testing_support::ChildProcess script(
        {"/bin/bash", testing_support::sourcePath("scripts/firebird-server.sh"), command, profile}, options);
    std::optional<int> code = script.waitExit(120s);
    return {code.value_or(-1), readBytes(output.path() + "out")};
  }

  std::string instance(const std::string& name) const { return state.path() + "instance/" + name; }

  // A value of the settings file that start writes (of the instance in
  // `folder`: "" for the default profile's, "legacy/", "hardened/").
  std::string setting(const std::string& name, const std::string& folder = "") const {
    std::ifstream in(instance(folder + "server.env"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(name + "=", 0) != 0) continue;
      std::string value = line.substr(name.size() + 1);
      if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
      return value;
    }
    return "";
  }

  pid_t serverPid() const { return std::stoi(readBytes(instance("server.pid"))); }

  // Attaches `db` through the server as SYSDBA; the server's error text
  // when that fails, else "".
  std::string attachError(const FirebirdTestDb& db, const std::string& password) const {
    platform::firebird::Database remote("127.0.0.1/" + setting("ZURI_FB_SERVER_PORT") + ":" + db.path(),
                        {"user_name=SYSDBA", "password=" + password});
    try {
      remote.open();
      return "";
    } catch (const platform::firebird::Error& e) {
      return e.what();
    }
  }

  TempDir state, output;
};

TEST_F(FirebirdServerScript, PrivateServerAnswersOnItsPortAndLeavesTheMachinesFirebirdUntouched) {
  auto before = machineFirebirdFiles();
  FirebirdTestDb db;

  ScriptRun started = run("start");
  ASSERT_EQ(started.exitCode, 0) << started.output;
  EXPECT_NE(started.output.find("instance in " + state.path() + "instance"), std::string::npos) << started.output;
  std::string password = setting("ZURI_FB_SERVER_PASSWORD");
  ASSERT_FALSE(password.empty());
  EXPECT_EQ(attachError(db, password), "");
  EXPECT_NE(attachError(db, password + "-wrong").find("Your user name and password are not defined"), std::string::npos);

  pid_t pid = serverPid();
  ScriptRun stopped = run("stop");
  EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
  EXPECT_FALSE(processAlive(pid));
  EXPECT_FALSE(std::filesystem::exists(instance("server.pid")));

  auto after = machineFirebirdFiles();
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [path, bytes] : before) EXPECT_TRUE(after[path] == bytes) << path << " changed";
}

// The test server's password is its owner's only; the machine's Firebird
// log, which every engine of this machine writes (the private server and the
// tests' embedded attaches included), stays a file its own server can write.
TEST_F(FirebirdServerScript, SecretsStayPrivateAndTheMachinesLogStaysItsServers) {
  const std::string machineLog = "/var/log/firebird/firebird3.0.log";
  struct stat before {};
  bool logWasThere = ::stat(machineLog.c_str(), &before) == 0;
  ScriptRun started = run("start");
  ASSERT_EQ(started.exitCode, 0) << started.output;
  struct stat env {};
  ASSERT_EQ(::stat(instance("server.env").c_str(), &env), 0);
  EXPECT_EQ(env.st_mode & 0777, 0600u);
  EXPECT_EQ(run("stop").exitCode, 0);

  passwd* firebird = ::getpwnam("firebird");
  if (::geteuid() != 0 || !firebird || !std::filesystem::is_directory("/var/log/firebird"))
    GTEST_SKIP() << "no machine Firebird log to keep (not root, or no firebird user and log folder)";
  struct stat after {};
  ASSERT_EQ(::stat(machineLog.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, firebird->pw_uid);
  if (logWasThere) {
    EXPECT_GE(after.st_size, before.st_size);  // appended to, never replaced
  }
}

TEST_F(FirebirdServerScript, KilledServerDoesNotBlockTheNextStart) {
  FirebirdTestDb db;
  ASSERT_EQ(run("start").exitCode, 0);
  pid_t killed = serverPid();
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !processAlive(killed); }, 30s));
  // A file the killed server could have left in its lock folder.
  testing_support::writeBytes(instance("lock/left-by-killed-server"), "");

  ScriptRun again = run("start");
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(serverPid(), killed);
  EXPECT_FALSE(std::filesystem::exists(instance("lock/left-by-killed-server")));
  EXPECT_EQ(attachError(db, setting("ZURI_FB_SERVER_PASSWORD")), "");
}

TEST_F(FirebirdServerScript, LockFolderInUseIsKept) {
  std::filesystem::create_directories(instance("lock"));
  testing_support::writeBytes(instance("lock/held"), "");
  testing_support::ChildOptions holderOptions;
  testing_support::ChildProcess holder({"/bin/sh", "-c", "exec 3<'" + instance("lock/held") + "'; exec sleep 120"},
                                       holderOptions);
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return std::filesystem::exists("/proc/" + std::to_string(holder.pid()) + "/fd/3"); }, 30s));

  ScriptRun started = run("start");
  ASSERT_EQ(started.exitCode, 0) << started.output;
  EXPECT_NE(started.output.find("in use by process " + std::to_string(holder.pid())), std::string::npos)
      << started.output;
  EXPECT_TRUE(std::filesystem::exists(instance("lock/held")));
}

TEST_F(FirebirdServerScript, PortTakenByAnotherServerIsAvoidedOrRefused) {
  FirebirdTestDb db;
  ASSERT_EQ(run("start").exitCode, 0);
  int previous = std::stoi(setting("ZURI_FB_SERVER_PORT"));
  ASSERT_EQ(run("stop").exitCode, 0);

  // Something else now listens on the previous port: start takes a free one.
  Listener other(previous);
  ScriptRun moved = run("start");
  ASSERT_EQ(moved.exitCode, 0) << moved.output;
  EXPECT_NE(std::stoi(setting("ZURI_FB_SERVER_PORT")), previous);
  EXPECT_EQ(attachError(db, setting("ZURI_FB_SERVER_PASSWORD")), "");
  ASSERT_EQ(run("stop").exitCode, 0);

  // A port asked for by name is not replaced: start says why it fails.
  ScriptRun refused = run("start", {{"ZURI_FB_SERVER_PORT", std::to_string(other.port)}});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.output.find("Port " + std::to_string(other.port) + " (ZURI_FB_SERVER_PORT) is already in use"),
            std::string::npos)
      << refused.output;
  EXPECT_FALSE(std::filesystem::exists(instance("server.pid")));
}

// The profiles run side by side, each with its own port, password and
// configuration; the legacy server takes only legacy logins, without wire
// encryption.
TEST_F(FirebirdServerScript, ProfilesRunBesideTheDefaultWithTheirOwnSetUp) {
  FirebirdTestDb db;
  ASSERT_EQ(run("start").exitCode, 0);
  ScriptRun legacy = run("start", {}, "legacy");
  ASSERT_EQ(legacy.exitCode, 0) << legacy.output;
  EXPECT_NE(legacy.output.find("instance in " + instance("legacy")), std::string::npos) << legacy.output;
  std::string port = setting("ZURI_FB_LEGACY_SERVER_PORT", "legacy/");
  std::string password = setting("ZURI_FB_LEGACY_SERVER_PASSWORD", "legacy/");
  ASSERT_FALSE(port.empty());
  ASSERT_FALSE(password.empty());
  EXPECT_NE(port, setting("ZURI_FB_SERVER_PORT"));
  std::string conf = readBytes(instance("legacy/root/firebird.conf"));
  for (const char* line : {"AuthServer = Legacy_Auth\n", "UserManager = Legacy_UserManager\n", "WireCrypt = Disabled\n"})
    EXPECT_NE(conf.find(line), std::string::npos) << conf;

  auto attachError = [&](const std::vector<std::string>& config) -> std::string {
    std::vector<std::string> params = {"user_name=SYSDBA", "password=" + password};
    params.insert(params.end(), config.begin(), config.end());
    platform::firebird::Database remote("127.0.0.1/" + port + ":" + db.path(), params);
    try {
      remote.open();
      return "";
    } catch (const platform::firebird::Error& e) {
      return e.what();
    }
  };
  EXPECT_EQ(attachError({"config=AuthClient = Legacy_Auth", "config=WireCrypt = Disabled"}), "");
  EXPECT_NE(attachError({"config=AuthClient = Srp", "config=WireCrypt = Disabled"}).find("Error occurred during login"),
            std::string::npos);
  EXPECT_NE(attachError({"config=AuthClient = Legacy_Auth", "config=WireCrypt = Required"})
                .find("Incompatible wire encryption levels"),
            std::string::npos);

  EXPECT_EQ(run("stop", {}, "legacy").exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(instance("legacy/server.pid")));
  EXPECT_TRUE(std::filesystem::exists(instance("server.pid")));  // the default one runs on
}

}  // namespace
