// The command line's form post.
#include "web/PostCommand.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using testing_support::TestServer;

// std::cout into a string while alive.
class CoutCapture {
 public:
  CoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

TEST(PostCommand, PostsTheGivenFormAndPrintsTheAnswer) {
  testing_support::TempDir dir;
  testing_support::writeBytes(dir / "a.xml", "<a/>");
  TestServer server({});
  CoutCapture out;
  EXPECT_EQ(runPostCommand({server.url("/form"), "--field", "conta=a=b", "--encoding", "utf-8", "--file", dir / "a.xml",
                            "--field", "nome=Jos\xC3\xA9"}),
            0);
  EXPECT_EQ(out.text(), "resposta \xe9 ok");

  std::string raw = server.rawRequest(1);
  EXPECT_NE(raw.find("\r\nContent-Encoding: utf-8\r\n"), std::string::npos);
  auto origem = raw.find("name=\"origem\"");
  auto conta = raw.find("name=\"conta\"\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=3Db\r\n");
  auto nome = raw.find("name=\"nome\"\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nJos=C3=A9\r\n");
  auto file = raw.find("name=\"a.xml\"; filename=\"a.xml\"");
  EXPECT_TRUE(origem < conta && conta < nome && nome < file && file != std::string::npos) << raw;
}

TEST(PostCommand, MalformedArgumentsPostNothing) {
  TestServer server({});
  std::string url = server.url("/form");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--encoding", "utf-8"}, {url, "--field"}, {url, "--field", "semigual"},
                                             {url, "--outro", "x"}}) {
    CoutCapture out;
    EXPECT_EQ(runPostCommand(args), 2);
    EXPECT_EQ(out.text(), "");
  }
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
