#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <functional>
#include <regex>
#include <vector>

#include "log/ULog.h"
#include "support/LocaleScope.h"
#include "support/TempDir.h"

using testing_support::entriesIn;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

const std::string kStamp = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)";

// Every test runs with the Brazilian separators unless it says otherwise.
class LogTest : public ::testing::Test {
 protected:
  testing_support::LocaleScope locale{"pt_BR.UTF-8"};
  TempDir dir;
  std::string file = dir / "log.txt";
};

// Runs a test under another time zone (TZ), restoring the old one at the end.
class TimeZoneScope {
 public:
  explicit TimeZoneScope(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
  }
  ~TimeZoneScope() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TimeZoneScope(const TimeZoneScope&) = delete;
  TimeZoneScope& operator=(const TimeZoneScope&) = delete;

 private:
  std::optional<std::string> old_;
};

// A POSIX time zone in which it is now about 15 o'clock.
std::string afternoonZone() {
  time_t now = ::time(nullptr);
  tm utc{};
  ::gmtime_r(&now, &utc);
  int east = (15 - utc.tm_hour + 24) % 24;  // hours ahead of UTC
  if (east > 12) east -= 24;
  return "ZUR" + std::to_string(-east);  // POSIX counts the other way: "ZUR-3" is UTC+3
}

}  // namespace

TEST_F(LogTest, WritesNewestFirstWithTimestampTabAndCrLf) {
  TLog log(file, 1000000);
  for (const char* m : {"A", "B", "", "CONFIGURAÇÕES"}) log.write(m);
  std::string bytes = readBytes(file);
  std::regex expected(kStamp + "\tCONFIGURA\xC7\xD5" "ES\r\n\r\n" + kStamp + "\tB\r\n" + kStamp + "\tA\r\n");
  EXPECT_TRUE(std::regex_match(bytes, expected)) << bytes;
  EXPECT_EQ(entriesIn(dir.path()), 1u);  // no temporary file left behind
}

TEST_F(LogTest, TimestampUsesLocaleSeparators) {
  struct Case {
    const char* locale;
    std::string line;  // pattern of the whole file
  } cases[] = {
      {"fi_FI.UTF-8", R"(\d\d\.\d\d\.\d{4} \d\d\.\d\d\.\d\d\tx\r\n)"},
      // Separators of several bytes ("年", "時") are whole characters, which
      // Windows-1252 cannot hold: each becomes one '?', no stray bytes.
      {"ja_JP.UTF-8", R"(\d\d\?\d\d\?\d{4} \d\d\?\d\d\?\d\d\tx\r\n)"},
      {"ja_JP.eucJP", R"(\d\d\?\d\d\?\d{4} \d\d\?\d\d\?\d\d\tx\r\n)"},
      // "%-d/%-m/%y": the flag is part of the conversion, not a separator.
      {"ca_AD.UTF-8", kStamp + "\tx\r\n"},
  };
  for (const auto& c : cases) {
    locale.use(c.locale);
    std::filesystem::remove(file);
    TLog(file, 1000).write("x");
    std::string bytes = readBytes(file);
    EXPECT_TRUE(std::regex_match(bytes, std::regex(c.line))) << c.locale << ": " << testing::PrintToString(bytes);
  }
}

// The stamp is the local time of the write, day before month, four-digit
// year, hours of the 24-hour clock. The time zone puts the local hour in the
// afternoon, where a 12-hour clock would differ; the write lies between two
// readings of the clock, which may be a second's tick apart.
TEST_F(LogTest, TimestampIsTheLocalTimeOfTheWrite) {
  TimeZoneScope zone(afternoonZone());
  auto stampOf = [](time_t t) {
    tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return std::string(text);
  };
  time_t before = ::time(nullptr);
  TLog(file, 1000).write("agora");
  time_t after = ::time(nullptr);

  std::string written = readBytes(file).substr(0, 19);
  std::vector<std::string> possible;
  for (time_t t = before; t <= after; ++t) possible.push_back(stampOf(t));
  EXPECT_NE(std::find(possible.begin(), possible.end(), written), possible.end())
      << written << " not among " << testing::PrintToString(possible);
  EXPECT_GE(std::stoi(written.substr(11, 2)), 13) << written;
}

TEST_F(LogTest, SizeLimitBoundary) {
  const std::string old = std::string(8, 'o') + "\r\n";  // 10 bytes
  struct Case {
    int32_t maxSize;
    bool oldKept;
  } cases[] = {{10, false}, {11, true}, {9, false}};
  for (const auto& c : cases) {
    writeBytes(file, old);
    TLog(file, c.maxSize).write("new");
    std::string bytes = readBytes(file);
    std::string tail = c.oldKept ? old : "";
    EXPECT_TRUE(std::regex_match(bytes, std::regex(kStamp + "\tnew\r\n" + tail))) << c.maxSize << ": " << bytes;
  }
}

TEST_F(LogTest, OldContentSplitAtEveryKindOfLineBreak) {
  struct Case {
    std::string old, normalized;
  } cases[] = {
      {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {"a\n\nb\r\r\n", "a\r\n\r\nb\r\n\r\n"},
      {"\xE7\xE3o\r\n", "\xE7\xE3o\r\n"},  // old bytes kept as they are
      {"", ""},
      {"\n", "\r\n"},
      // Ending in CR LF: already in form, or with a stray break among the lines.
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"a\r\n\nb\r\n", "a\r\n\r\nb\r\n"},
      {"a\rb\r\n", "a\r\nb\r\n"},
      {"a\r\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
  };
  for (const auto& c : cases) {
    writeBytes(file, c.old);
    TLog(file, 1000).write("");
    EXPECT_EQ(readBytes(file), "\r\n" + c.normalized) << testing::PrintToString(c.old);
  }
}

TEST_F(LogTest, MessageWithLineBreaksBecomesSeveralLines) {
  TLog log(file, 1000);
  log.write("first\nsecond");
  EXPECT_TRUE(std::regex_match(readBytes(file), std::regex(kStamp + "\tfirst\nsecond\r\n")));
  log.write("x");
  // After the next write the lone LF counts as a line break of its own.
  EXPECT_TRUE(std::regex_match(readBytes(file), std::regex(kStamp + "\tx\r\n" + kStamp + "\tfirst\r\nsecond\r\n")));
}

TEST_F(LogTest, MissingFolderFailsEveryTimeAndCreatesNothing) {
  TLog log(dir / "Logs/log.txt", 1000);
  EXPECT_THROW(log.write("a"), std::system_error);
  EXPECT_THROW(log.write("a"), std::system_error);
  EXPECT_FALSE(std::filesystem::exists(dir / "Logs"));
}

TEST_F(LogTest, GetFileSize) {
  EXPECT_EQ(TLog::getFileSize(dir / "none"), -1);
  writeBytes(file, "12345");
  EXPECT_EQ(TLog::getFileSize(file), 5);
}

// A write that the file system refuses part-way (here: the file size limit
// of the process, which root cannot bypass) leaves the previous log whole.
TEST_F(LogTest, FailedWriteKeepsThePreviousLog) {
  const std::string old = std::string(5000, 'x') + "\r\n";
  writeBytes(file, old);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    TLog(file, 1000000).write("lost line");
  } catch (const std::system_error&) {
    threw = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(threw);
  EXPECT_EQ(readBytes(file), old);
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Nothing but a regular file at the log's name is read or replaced: the
// write fails with the log's file error, and what stands there (and what a
// link points to) stays as it was. A FIFO must not block the write either.
TEST_F(LogTest, OnlyARegularFileIsTakenForTheLog) {
  const std::string secretFolder = dir / "elsewhere";
  std::filesystem::create_directory(secretFolder);
  const std::string secret = secretFolder + "/environ";
  writeBytes(secret, "ZURIVEZAZORO_DB_PASSWORD=plumbtree\n");
  struct Case {
    std::string name;
    std::function<void()> make;
  } cases[] = {
      {"link to a file", [&] { std::filesystem::create_symlink(secret, file); }},
      {"link to nothing", [&] { std::filesystem::create_symlink(secretFolder + "/none", file); }},
      {"link to a folder", [&] { std::filesystem::create_directory_symlink(secretFolder, file); }},
      {"folder", [&] { std::filesystem::create_directory(file); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    auto before = std::filesystem::symlink_status(file).type();
    for (int32_t maxSize : {1000, 1}) {  // below the limit the log would be read; at it, only replaced
      try {
        TLog(file, maxSize).write("a line");
        ADD_FAILURE() << "the write did not fail";
      } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(file + " is not a regular file"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
    EXPECT_EQ(readBytes(secret), "ZURIVEZAZORO_DB_PASSWORD=plumbtree\n");
    EXPECT_EQ(entriesIn(dir.path()), 2u);  // the thing at the name and the other folder
    EXPECT_EQ(entriesIn(secretFolder), 1u);
    std::filesystem::remove(file);
  }
}

TEST_F(LogTest, ReplacedLogKeepsItsAccessRights) {
  for (mode_t mode : {0600, 0640, 0664}) {
    writeBytes(file, "old\r\n");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    TLog(file, 1000).write("new");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

TEST_F(LogTest, ReplacedLogKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root; the test suite runs as root in CI";
  const passwd* nobody = ::getpwnam("nobody");
  const group* adm = ::getgrnam("adm");
  ASSERT_TRUE(nobody && adm) << "user nobody and group adm are part of every Debian system";
  writeBytes(file, "old\r\n");
  ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, adm->gr_gid), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  TLog(file, 1000).write("new");
  TLog(file, 1).write("started over");  // the replacement without reading keeps them too
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, adm->gr_gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Temporary files of writers killed part-way never block a write and do
// not stay. Here they are every name the earlier scheme ("<log>.tmp<pid>.
// <counter>", created exclusively) could give this process's writes, and
// complete files under the current scheme's random names.
TEST_F(LogTest, LeftoverTemporaryFilesNeitherBlockNorStay) {
  for (int counter = 0; counter < 1000; ++counter)
    writeBytes(file + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter), "left over");
  writeBytes(file + ".tmp-0123456789abcdef", "left over");
  const std::string others[] = {dir / "other.txt.tmp-0123456789abcdef", file + ".tmp-notours", file + ".bak"};
  for (const auto& other : others) writeBytes(other, "not ours");

  TLog log(file, 1000000);
  for (int i = 0; i < 3; ++i) log.write("line " + std::to_string(i));
  std::regex expected(kStamp + "\tline 2\r\n" + kStamp + "\tline 1\r\n" + kStamp + "\tline 0\r\n");
  EXPECT_TRUE(std::regex_match(readBytes(file), expected));
  EXPECT_EQ(entriesIn(dir.path()), 1u + std::size(others));
  for (const auto& other : others) EXPECT_EQ(readBytes(other), "not ours");
}
