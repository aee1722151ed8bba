// The command line's form post.
#include "web/PostCommand.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/UniqueFd.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using testing_support::TestServer;

// The standard output (file descriptor 1, which the command writes) into a
// file while alive.
class StdoutCapture {
 public:
  // The real stdout is duplicated before anything is redirected so that restore can put it back.
  StdoutCapture() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    // The file descriptor closes when the constructor ends; descriptor 1 keeps the file open.
    platform::UniqueFd file(::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ::dup2(file.get(), STDOUT_FILENO);
  }
  ~StdoutCapture() { restore(); }
  std::string text() {
    restore();
    return testing_support::readBytes(dir_ / "out");
  }

 private:
  void restore() {
    // An empty saved_ means stdout is already restored, so text() followed by the destructor
    // restores only once.
    if (!saved_) return;
    std::fflush(stdout);
    ::dup2(saved_.get(), STDOUT_FILENO);
    saved_.reset();
  }
  testing_support::TempDir dir_;
  platform::UniqueFd saved_;
};

TEST(PostCommand, PostsTheGivenFormAndPrintsTheAnswer) {
  testing_support::TempDir dir;
  testing_support::writeBytes(dir / "a.xml", "<a/>");
  TestServer server({});
  StdoutCapture out;
  auto arguments = parsePostArguments({server.url("/form"), "--field", "conta=a=b", "--encoding", "utf-8", "--file",
                                      dir / "a.xml", "--field", "nome=Jos\xC3\xA9"});
  ASSERT_TRUE(arguments);
  EXPECT_EQ(postForm(*arguments), 0);
  // The expected answer holds the single byte 0xE9, not its UTF-8 form.
  EXPECT_EQ(out.text(), "resposta \xe9 ok");

  // Connections are numbered from 1; this is the only connection the post makes.
  std::string raw = server.rawRequest(1);
  EXPECT_NE(raw.find("\r\nContent-Encoding: utf-8\r\n"), std::string::npos);
  auto origem = raw.find("name=\"origem\"");
  // Only the first '=' of "conta=a=b" splits the name from the value. The '=' inside the value is
  // sent quoted-printable as =3D.
  auto conta = raw.find("name=\"conta\"\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=3Db\r\n");
  auto nome = raw.find("name=\"nome\"\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nJos=C3=A9\r\n");
  auto file = raw.find("name=\"a.xml\"; filename=\"a.xml\"");
  // Expected order: the origem part the arguments never name, then the fields in argument order,
  // and the file last, although it was given between the fields.
  EXPECT_TRUE(origem < conta && conta < nome && nome < file && file != std::string::npos) << raw;
}

// The command line's usage error (the command table prints the usage).
TEST(PostCommand, MalformedArgumentsAreRefused) {
  const std::string url = "http://127.0.0.1:9/form";
  // Refused cases: no URL, a flag without its value, a field without '=' or with an empty name, a
  // flag taken as a field's value, and an unknown flag.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--encoding", "utf-8"}, {url, "--field"}, {url, "--field", "semigual"}, {url, "--field", "=semnome"},
                                             {url, "--field", "--file", "a"},
                                             {url, "--outro", "x"}}) {
    EXPECT_FALSE(parsePostArguments(args)) << testing::PrintToString(args);
  }
}

}  // namespace
