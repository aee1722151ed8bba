// Runs of the built executable by root: the footing check that comes before
// anything else, the work of operator commands done as the service's user
// (the owner of Logs/), the engine folder made for that user, and the unit's
// stop step that applies a staged executable in a folder that is root's.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "e2e/DemoDatabase.h"
#include "e2e/ServiceFolder.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RootRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the program as root";
    const passwd* user = ::getpwnam("nobody");
    ASSERT_NE(user, nullptr);
    other = user->pw_uid;
    otherGroup = user->pw_gid;
    // The service's user must reach the folder: the temporary folder above it is root's alone.
    fs::permissions(fs::path(folder.path()).parent_path().parent_path(), fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
  }
  void giveToServiceUser(const std::string& relative) const {
    ASSERT_EQ(::lchown(folder.path(relative).c_str(), other, otherGroup), 0) << relative;
  }
  // Runs the executable as "nobody" (the service's user of these tests).
  RunResult runAsOther(const std::vector<std::string>& args) const {
    testing_support::ChildOptions options;
    options.setEnv = {{"LC_ALL", "C.UTF-8"}, {"ZURIVEZAZORO_UNIT_DIR", folder.unitFolder()}};
    options.stderrPath = stepErr.path() + "err";
    std::vector<std::string> argv{"/usr/sbin/runuser", "-u", "nobody", "--", folder.exe()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result;
    {
      testing_support::ChildProcess child(argv, options);
      result.exitCode = child.waitExit(kTimeout).value_or(-1);
    }
    result.err = testing_support::readBytes(options.stderrPath);
    return result;
  }
  uid_t ownerOf(const std::string& path) const {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_uid;
  }

  ServiceFolder folder;
  testing_support::TempDir stepErr;
  uid_t other = 0;
  gid_t otherGroup = 0;
};

// Whatever root would read code or configuration from must be root's alone;
// the lock folder is the service's.
TEST_F(RootRun, RefusesWhatAnotherUserCouldChange) {
  testing_support::TempDir elsewhere;
  fs::permissions(elsewhere.path(), fs::perms::others_exec, fs::perm_options::add);
  fs::create_directories(folder.path("firebird/intl"));
  fs::create_directory(folder.path("firebird/lock"));
  giveToServiceUser("firebird/lock");
  folder.writeFile("firebird/firebird.conf", "ServerMode = SuperClassic\n");
  folder.writeConfig("", "/nowhere/db.fdb");
  ASSERT_EQ(folder.run({"--help"}).exitCode, 0) << "all root's: the run goes on";

  const std::string evilFolder = elsewhere / "theirs";
  fs::create_directory(evilFolder);
  testing_support::writeBytes(evilFolder + "/config.xml", "<Configuracoes/>");
  struct Case {
    std::string name;
    std::string path;     // the path the refusal names
    std::string reason;   // and why
    std::function<void()> make, undo;
  };
  const std::string cfg = folder.path("config.xml");
  const std::string cfgSaved = folder.path("config.saved");
  std::string elsewhereFolder = elsewhere.path();  // as a refusal names a folder: no '/' at its end
  while (elsewhereFolder.size() > 1 && elsewhereFolder.back() == '/') elsewhereFolder.pop_back();
  const Case cases[] = {
      {"folder owned by another user", fs::path(folder.path()).parent_path(), "is owned by nobody",
       [&] { ::chown(folder.path().c_str(), other, 0); }, [&] { ::chown(folder.path().c_str(), 0, 0); }},
      {"executable writable by its group", folder.exe(), "is writable by its group",
       [&] { ::chown(folder.exe().c_str(), 0, otherGroup); ::chmod(folder.exe().c_str(), 0775); },
       [&] { ::chown(folder.exe().c_str(), 0, 0); ::chmod(folder.exe().c_str(), 0755); }},
      {"executable owned by another user", folder.exe(), "is owned by nobody",
       [&] { ::chown(folder.exe().c_str(), other, 0); }, [&] { ::chown(folder.exe().c_str(), 0, 0); }},
      {"engine module folder owned by another user", folder.path("firebird/intl"), "is owned by nobody",
       [&] { giveToServiceUser("firebird/intl"); }, [&] { ::chown(folder.path("firebird/intl").c_str(), 0, 0); }},
      {"engine configuration writable by others", folder.path("firebird/firebird.conf"), "is writable by every user",
       [&] { ::chmod(folder.path("firebird/firebird.conf").c_str(), 0646); },
       [&] { ::chmod(folder.path("firebird/firebird.conf").c_str(), 0644); }},
      {"config.xml owned by another user", cfg, "is owned by nobody", [&] { giveToServiceUser("config.xml"); },
       [&] { ::chown(cfg.c_str(), 0, 0); }},
      {"config.xml linked into another user's folder", evilFolder, "is owned by nobody",
       [&] {
         fs::rename(cfg, cfgSaved);
         fs::create_symlink(evilFolder + "/config.xml", cfg);
         ::chown(evilFolder.c_str(), other, otherGroup);
       },
       [&] { fs::remove(cfg); fs::rename(cfgSaved, cfg); }},
      {"config.xml through a link another user may replace", evilFolder, "is owned by nobody",
       [&] {
         fs::rename(cfg, cfgSaved);
         fs::create_symlink(cfgSaved, evilFolder + "/link");
         fs::create_symlink(evilFolder + "/link", cfg);
       },
       [&] { fs::remove(cfg); fs::remove(evilFolder + "/link"); fs::rename(cfgSaved, cfg); }},
      // A missing name is fine only where nobody but root could make it.
      {"config.xml linked to a missing folder in another user's folder", evilFolder,
       "is owned by nobody (uid " + std::to_string(other) + "), who could make the missing",
       [&] {
         fs::rename(cfg, cfgSaved);
         fs::create_symlink(evilFolder + "/later/config.xml", cfg);
         ::chown(evilFolder.c_str(), other, otherGroup);
       },
       [&] { fs::remove(cfg); fs::rename(cfgSaved, cfg); }},
      {"config.xml linked to a missing name in a folder every user may write", elsewhereFolder,
       "is writable by every user, who could make the missing",
       [&] {
         fs::rename(cfg, cfgSaved);
         fs::create_symlink(elsewhere / "later.xml", cfg);
         fs::permissions(elsewhere.path(), fs::perms::others_write | fs::perms::sticky_bit, fs::perm_options::add);
       },
       [&] {
         fs::remove(cfg);
         fs::permissions(elsewhere.path(), fs::perms::others_write | fs::perms::sticky_bit, fs::perm_options::remove);
         fs::rename(cfgSaved, cfg);
       }},
      // What cannot be looked at cannot be trusted: only a missing name is fine.
      {"config.xml through a folder link that loops", folder.path("loop"),
       "cannot be checked: Too many levels of symbolic links",
       [&] {
         fs::rename(cfg, cfgSaved);
         fs::create_symlink("loop", folder.path("loop"));
         fs::create_symlink("loop/config.xml", cfg);
       },
       [&] { fs::remove(cfg); fs::remove(folder.path("loop")); fs::rename(cfgSaved, cfg); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    for (const char* command : {"--help", "--check", "-uninstall"}) {
      RunResult r = folder.run({command});
      EXPECT_EQ(r.exitCode, 1) << command;
      EXPECT_TRUE(contains(r.err, "Refused to run as root: " + c.path + " " + c.reason)) << command << ": " << r.err;
      EXPECT_TRUE(contains(r.err, "Fix: ")) << r.err;
      EXPECT_EQ(r.out, "");
    }
    c.undo();
  }
  EXPECT_EQ(folder.run({"--help"}).exitCode, 0);
  EXPECT_EQ(folder.logBytes(), "") << "no refused run wrote anything";
}

// A root --check before the engine folder exists makes nothing of root's
// there; once root has prepared it (as the package does), a root --get or
// --set works as the service's user: everything it makes belongs to that user.
TEST_F(RootRun, OperatorCommandsWorkAsTheServiceUser) {
  ASSERT_TRUE(provideStartableConfiguration(folder));
  giveToServiceUser("Logs");
  giveToServiceUser("demo.fdb");

  RunResult early = folder.run({"--check"});
  EXPECT_TRUE(contains(early.err, "KorvatoZurivezazoro: The embedded database cannot be shared with other processes"))
      << early.err;
  EXPECT_TRUE(contains(early.err, "--prepare-engine")) << early.err;
  EXPECT_FALSE(fs::exists(folder.path("firebird")));

  RunResult prepared = folder.run({"--prepare-engine"});
  ASSERT_EQ(prepared.exitCode, 0) << prepared.err;
  EXPECT_EQ(ownerOf(folder.path("firebird")), 0u);
  EXPECT_EQ(ownerOf(folder.path("firebird/intl/libfbintl.so")), 0u);
  EXPECT_EQ(ownerOf(folder.path("firebird/lock")), other);

  // A value that reads like the framework's -install switch is still the
  // command's value: the command works as the service's user.
  RunResult dashed = folder.run({"--get", "-install", "padrao"});
  EXPECT_EQ(dashed.out, "padrao\n") << dashed.err;

  RunResult set = folder.run({"--set", "DE_ROOT", "valor"});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  EXPECT_EQ(folder.run({"--get", "DE_ROOT"}).out, "valor\n");
  for (const auto& entry : fs::directory_iterator(folder.path("Logs"))) EXPECT_EQ(ownerOf(entry.path()), other) << entry.path();
  for (const auto& entry : fs::directory_iterator(folder.path("firebird/lock"))) EXPECT_EQ(ownerOf(entry.path()), other) << entry.path();
  EXPECT_FALSE(fs::exists(folder.path("temp"))) << "temp/ is the installation's to make, never root's by accident";
}

// -install from a folder that is root's: the unit runs the service as the
// owner of Logs/ and applies updates in a stop step of root's; the engine
// folder is made for that user.
TEST_F(RootRun, InstallRunsTheServiceAsTheOwnerOfLogs) {
  giveToServiceUser("Logs");
  const passwd* user = ::getpwuid(other);
  const group* userGroup = ::getgrgid(otherGroup);
  ASSERT_TRUE(user && userGroup);
  std::string userName = user->pw_name, groupName = userGroup->gr_name;

  ASSERT_EQ(folder.run({"/install", "/silent"}).exitCode, 0);
  std::string text = testing_support::readBytes(folder.unitFolder() + "KorvatoZurivezazoro.service");
  EXPECT_TRUE(contains(text, "\nUser=" + userName + "\nGroup=" + groupName + "\n")) << text;
  const std::string steps = "\"" + folder.path("zurivezazoro-update") + "\"";
  const std::string exe = "\"" + folder.exe() + "\"";
  EXPECT_TRUE(contains(text, "\nExecStartPost=+" + steps + " --confirm-update " + exe + "\nExecStopPost=+" + steps +
                                 " --apply-update " + exe + "\n"))
      << text;
  EXPECT_TRUE(testing_support::readBytes(folder.path("zurivezazoro-update")) == testing_support::readBytes(folder.exe()));
  EXPECT_EQ(ownerOf(folder.path("zurivezazoro-update")), 0u);
  EXPECT_EQ(ownerOf(folder.path("firebird/lock")), other);
  EXPECT_EQ(ownerOf(folder.path("firebird")), 0u);
  ASSERT_EQ(folder.run({"/uninstall", "/silent"}).exitCode, 0);

  // Logs/ root's: the service runs as root, which then updates itself.
  ::chown(folder.path("Logs").c_str(), 0, 0);
  ASSERT_EQ(folder.run({"/install", "/silent"}).exitCode, 0);
  text = testing_support::readBytes(folder.unitFolder() + "KorvatoZurivezazoro.service");
  EXPECT_FALSE(contains(text, "User=")) << text;
  EXPECT_FALSE(contains(text, "ExecStopPost=")) << text;
}

// The stop step moves only a staged file that root alone can change and that
// runs here, answering --version; anything else is set aside. The log lines
// are written as the service's user.
TEST_F(RootRun, StopStepChecksTheStagedFileFirst) {
  giveToServiceUser("Logs");
  const std::string staged = folder.path("zurivezazoro.new");
  const std::string rejected = staged + ".rejected";
  const std::string original = testing_support::readBytes(folder.exe());
  std::string otherMachine = original;
  otherMachine[18] = '\xB7';  // e_machine: AArch64
  otherMachine[19] = 0;
  struct Case {
    std::string name;
    std::string bytes;
    uid_t owner;
    mode_t mode;
    std::string why;  // "" for an applied update
  };
  const Case cases[] = {
      {"another user's file", original + "1", other, 0755, "pertence a nobody"},
      {"writable by others", original + "2", 0, 0757, "pode ser alterado por outros usuários"},
      {"a truncated copy", original.substr(0, original.size() / 2), 0, 0755, "está incompleto"},
      {"a script", "#!/bin/sh\necho zurivezazoro 9\n", 0, 0755, "não é um executável ELF"},
      {"a program for another machine", otherMachine, 0, 0755, "é um executável para outra máquina"},
      {"a program that fails its --version", testing_support::readBytes("/bin/false"), 0, 0755,
       "respondeu a --version com o código 1"},
      {"a program that answers another version", testing_support::readBytes("/bin/true"), 0, 0755,
       "não respondeu a --version com a sua versão"},
      {"root's alone, running here", original + "3", 0, 0700, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = testing_support::readBytes(folder.exe());
    testing_support::writeBytes(staged, c.bytes);
    ::chown(staged.c_str(), c.owner, 0);
    ::chmod(staged.c_str(), c.mode);
    RunResult r = folder.run({"--apply-update"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto messages = folder.logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_FALSE(fs::exists(staged));
    if (c.why.empty()) {
      ASSERT_GE(messages.size(), 2u);
      EXPECT_EQ(messages[0], "Serviço atualizado!");
      EXPECT_EQ(messages[1], "Existe uma nova versão do serviço");
      EXPECT_TRUE(testing_support::readBytes(folder.exe()) == c.bytes);
      EXPECT_TRUE(testing_support::readBytes(folder.exe() + ".old") == before) << "the previous one is kept";
      EXPECT_EQ(fs::status(folder.exe()).permissions(), fs::perms(0755)) << "the executable keeps its rights";
      EXPECT_TRUE(fs::exists(folder.exe() + ".pending"));
    } else {
      EXPECT_TRUE(messages[0].starts_with("Nova versão do serviço recusada: \"" + staged + "\" " + c.why)) << messages[0];
      EXPECT_TRUE(messages[0].ends_with("guardada como \"" + rejected + "\"")) << messages[0];
      EXPECT_TRUE(testing_support::readBytes(rejected) == c.bytes);
      EXPECT_TRUE(testing_support::readBytes(folder.exe()) == before) << "the executable is untouched";
    }
    EXPECT_EQ(ownerOf(folder.path("Logs/zurivezazoro.txt")), other);
  }
  RunResult version = folder.run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("zurivezazoro ")) << version.out;
}

// A new executable whose first start ends before READY is replaced by the
// previous one at the stop; one that reached READY (the start step
// confirmed it) is kept, whatever later stops report.
TEST_F(RootRun, FailedFirstStartRollsBackConfirmedOneStays) {
  giveToServiceUser("Logs");
  const std::string staged = folder.path("zurivezazoro.new");
  const std::string good = testing_support::readBytes(folder.exe());
  auto stage = [&](const std::string& bytes) {
    testing_support::writeBytes(staged, bytes);
    ::chmod(staged.c_str(), 0755);
    ASSERT_EQ(folder.run({"--apply-update"}, {{"SERVICE_RESULT", "success"}}).exitCode, 0);
    ASSERT_TRUE(testing_support::readBytes(folder.exe()) == bytes);
  };
  for (const std::string suffix : {"first failing update", "second failing update"}) {
    SCOPED_TRACE(suffix);
    stage(good + suffix);
    // The first start failed: the stop step puts the previous one back.
    RunResult stop = folder.run({"--apply-update"}, {{"SERVICE_RESULT", "exit-code"}, {"EXIT_STATUS", "1"}});
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == good) << "the last good one runs again";
    EXPECT_TRUE(testing_support::readBytes(staged + ".rejected") == good + suffix);
    EXPECT_FALSE(fs::exists(folder.exe() + ".pending"));
    EXPECT_EQ(folder.logMessages().front(),
              "A nova versão do serviço não ficou pronta no primeiro início (SERVICE_RESULT=exit-code, "
              "EXIT_STATUS=1): versão anterior restaurada; a nova foi guardada como \"" + staged + ".rejected\"");
    // A later failure of the good one changes nothing.
    ASSERT_EQ(folder.run({"--apply-update"}, {{"SERVICE_RESULT", "signal"}}).exitCode, 0);
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == good);
  }
  const std::string confirmed = good + "confirmed update";
  stage(confirmed);
  ASSERT_EQ(folder.run({"--confirm-update"}).exitCode, 0);
  EXPECT_EQ(folder.logMessages().front(), "Nova versão do serviço confirmada: pronta no primeiro início");
  EXPECT_FALSE(fs::exists(folder.exe() + ".pending"));
  ASSERT_EQ(folder.run({"--apply-update"}, {{"SERVICE_RESULT", "exit-code"}}).exitCode, 0);
  EXPECT_TRUE(testing_support::readBytes(folder.exe()) == confirmed) << "a confirmed update stays";
}

// The unit's steps change the executable's folder: a user who does not own
// it is refused on the system report, and nothing changes.
TEST_F(RootRun, StepsOfAnotherUserThanTheFoldersOwnerAreRefused) {
  testing_support::writeBytes(folder.exe() + ".pending", "1\n");
  for (const char* step : {"--apply-update", "--confirm-update"}) {
    SCOPED_TRACE(step);
    RunResult r = runAsOther({step});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "KorvatoZurivezazoro: Refused: only the owner of " + folder.path() +
                         " changes the executable there.\n");
    EXPECT_TRUE(fs::exists(folder.exe() + ".pending"));
  }
}

// A pending marker the stop step cannot read is said in the log before it is
// dropped (unread, it cannot name this executable). Root reads any file, so
// the step runs here as the folder's owner, another user, as in a folder
// given to the service's user.
TEST_F(RootRun, UnreadablePendingMarkerIsSaidBeforeItIsDropped) {
  const std::string marker = folder.exe() + ".pending";
  testing_support::writeBytes(marker, "1\n");
  ::chmod(marker.c_str(), 0);
  for (const std::string& path : {folder.path(), folder.path("Logs"), marker})
    ASSERT_EQ(::lchown(path.c_str(), other, otherGroup), 0) << path;
  RunResult step = runAsOther({"--apply-update"});
  EXPECT_EQ(step.exitCode, 0) << step.err;
  auto messages = folder.logMessages();
  ASSERT_FALSE(messages.empty()) << step.err;
  EXPECT_TRUE(messages[0].starts_with("Erro ao ler a marca de atualização pendente! Erro: ")) << messages[0];
  EXPECT_TRUE(contains(messages[0], marker)) << messages[0];
  EXPECT_TRUE(contains(messages[0], std::strerror(EACCES))) << messages[0];
  EXPECT_FALSE(fs::exists(marker));
}

// Root's stop step runs the staged file as the owner of Logs/. Something
// else than a folder there names no such user: the step is refused before
// it runs or moves anything, and says why.
TEST_F(RootRun, StopStepRefusedWhenLogsIsNoFolder) {
  testing_support::TempDir elsewhere;
  const std::string logs = folder.path("Logs");
  struct Case {
    std::string name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a link to another user's folder",
       [&] {
         fs::create_directory(elsewhere / "Logs");
         ::chown((elsewhere / "Logs").c_str(), other, otherGroup);
         fs::create_symlink(elsewhere / "Logs", logs);
       }},
      {"a file", [&] { testing_support::writeBytes(logs, ""); }},
  };
  const std::string staged = folder.path("zurivezazoro.new");
  const std::string before = testing_support::readBytes(folder.exe());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(logs);
    c.make();
    testing_support::writeBytes(staged, before + "nova");
    ::chmod(staged.c_str(), 0755);
    RunResult r = folder.run({"--apply-update"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "KorvatoZurivezazoro: Error: " + logs + " is not a folder")) << r.err;
    EXPECT_TRUE(testing_support::readBytes(staged) == before + "nova") << "the staged file stays";
    EXPECT_TRUE(testing_support::readBytes(folder.exe()) == before) << "the executable is untouched";
    EXPECT_FALSE(fs::exists(folder.exe() + ".pending"));
  }
}

}  // namespace
