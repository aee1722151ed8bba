// The poster over HTTPS: version probing and the cache, servers that fail,
// the provisioning retry, plain http, and errors before sending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "support/StderrCapture.h"
#include "platform/FileSystem.h"
#include "support/InChild.h"
#include "support/LogMessages.h"
#include "support/ServiceLogFixture.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/TestServer.h"
#include "web/UOHTTP.h"
#include "web/UTLSVersionCache.h"

namespace {

using testing_support::RecordedRequest;
using testing_support::ServerOptions;
using testing_support::TempDir;
using testing_support::TestCertificates;
using testing_support::TestServer;
using testing_support::occurrences;
using testing_support::ServiceLog;

const std::string kAnswer = "resposta \xe9 ok";

// Every test: the test CA trusted, provisioning without sources (no install
// folder, no update server) into a temporary folder, the service log in a
// temporary folder.
class THTTPTls : public ::testing::Test {
 protected:
  THTTPTls() {
    settings.extraCaFile = certs.caFile();
    settings.installFolders = {};
    settings.updateUrl.clear();
    settings.libraryFolder = libraryDir.path();
  }
  std::string post(const std::string& url) const {
    THTTP http("", settings);
    http.url = url;
    http.postFields.emplace_back("campo", "valor");
    return http.post();
  }
  static std::vector<std::string> methodsAndVersions(const TestServer& server) {
    std::vector<std::string> seen;
    for (const RecordedRequest& r : server.requests()) seen.push_back(r.method + " " + r.path + " " + r.tlsVersion);
    return seen;
  }

  TestCertificates certs;
  TempDir libraryDir;
  EnvironmentSettings settings;
  ServiceLog log;
};

TEST_F(THTTPTls, Tls12ServerIsProbedOnceAndRemembered) {
  TestServer server(certs.tlsServer("1.2"));
  const std::string url = server.url("/form/abc");
  EXPECT_EQ(post(url), kAnswer);
  EXPECT_EQ(tlsVersionCache.entries(), std::vector<std::string>{"[1.2], " + url});
  EXPECT_EQ(methodsAndVersions(server),
            (std::vector<std::string>{"GET /form/abc TLSv1.2", "POST /form/abc TLSv1.2"}));

  EXPECT_EQ(post(url), kAnswer);
  // A shorter address contained in the entry takes its version too.
  EXPECT_EQ(post(server.url("/form/a")), kAnswer);
  EXPECT_EQ(methodsAndVersions(server),
            (std::vector<std::string>{"GET /form/abc TLSv1.2", "POST /form/abc TLSv1.2", "POST /form/abc TLSv1.2",
                                      "POST /form/a TLSv1.2"}));
  EXPECT_EQ(tlsVersionCache.entries().size(), 1u);
  EXPECT_EQ(log.serviceLog(), "");
}

TEST_F(THTTPTls, Tls13ServerIsRecordedAs13) {
  TestServer server(certs.tlsServer("1.3"));
  const std::string url = server.url("/form");
  EXPECT_EQ(post(url), kAnswer);
  EXPECT_EQ(tlsVersionCache.entries(), std::vector<std::string>{"[1.3], " + url});
  EXPECT_EQ(methodsAndVersions(server), (std::vector<std::string>{"GET /form TLSv1.3", "POST /form TLSv1.3"}));
}

TEST_F(THTTPTls, ErrorStatusServerFailsEveryProbeAndRecordsNothing) {
  ServerOptions options = certs.tlsServer("any");
  options.status = 500;
  TestServer server(options);
  const std::string url = server.url("/form");
  for (int round = 1; round <= 2; ++round) {
    EXPECT_EQ(post(url), "");
    EXPECT_EQ(server.connections(), 4 * round);  // three probes and the POST, every time
    EXPECT_EQ(server.requests().back().method, "POST");
  }
  EXPECT_TRUE(tlsVersionCache.entries().empty());
  EXPECT_EQ(log.serviceLog(), "");
}

struct HandshakeCase {
  const char* what;
  bool librariesInInstallFolder;
  int connections;  // three probes, the POST and, after provisioning, one more POST
};

void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.what; }

class THTTPHandshakeFailure : public THTTPTls, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(THTTPHandshakeFailure, RetriesOnceOnlyWhenProvisioningSucceeds) {
  TempDir install;
  if (GetParam().librariesInInstallFolder) {
    testing_support::writeBytes(install / "libcrypto.so.3", "crypto");
    testing_support::writeBytes(install / "libssl.so.3", "ssl");
  }
  settings.installFolders = {install.path()};
  ServerOptions options;
  options.failHandshake = true;
  TestServer server(options);
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/form";

  EXPECT_EQ(post(url), "");
  EXPECT_EQ(server.connections(), GetParam().connections);
  EXPECT_EQ(platform::fileExists(libraryDir / "libcrypto.so.3"), GetParam().librariesInInstallFolder);
  EXPECT_EQ(platform::fileExists(libraryDir / "libssl.so.3"), GetParam().librariesInInstallFolder);
  EXPECT_TRUE(tlsVersionCache.entries().empty());
  EXPECT_EQ(log.serviceLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Provisioning, THTTPHandshakeFailure,
                         ::testing::Values(HandshakeCase{"provided", true, 5}, HandshakeCase{"not_provided", false, 4}));

TEST_F(THTTPTls, PlainHttpIsNeitherProbedNorRecorded) {
  TestServer plain({});
  EXPECT_EQ(post(plain.url("/form")), kAnswer);
  EXPECT_EQ(methodsAndVersions(plain), std::vector<std::string>{"POST /form "});
  EXPECT_TRUE(tlsVersionCache.entries().empty());
  EXPECT_EQ(log.serviceLog(), "");
}

// "HTTPS://" does not contain "https://": no version is probed or recorded
// for it, yet the post goes out, over TLS at the transport's default range.
TEST_F(THTTPTls, CapitalSchemeIsPostedWithoutProbing) {
  TestServer secure(certs.tlsServer("any"));
  for (const char* scheme : {"HTTPS://", "Https://"}) {
    EXPECT_EQ(post(scheme + std::string("127.0.0.1:") + std::to_string(secure.port()) + "/form"), kAnswer) << scheme;
  }
  EXPECT_EQ(methodsAndVersions(secure), (std::vector<std::string>{"POST /form TLSv1.3", "POST /form TLSv1.3"}));
  EXPECT_TRUE(tlsVersionCache.entries().empty());
  EXPECT_EQ(log.serviceLog(), "");
}

// Servers that trickle their answer two bytes a second (the stall limit
// never fires) with the overall limit at 3 s: the plain post, and over TLS
// every probe and then the post, each end at the limit; the post returns
// what had trickled in by then, nothing is recorded in the cache and
// nothing is logged.
TEST_F(THTTPTls, TricklingServerEndsPostAndProbesAtTheOverallLimit) {
  settings.httpTimeout = std::chrono::seconds(3);
  for (const char* tls : {"none", "1.3"}) {
    SCOPED_TRACE(tls);
    ServerOptions options = std::string(tls) == "none" ? ServerOptions{} : certs.tlsServer(tls);
    options.trickle = true;
    TestServer server(options);
    auto outcome = testing_support::runInChild(
        [&] {
          size_t recordedBefore = tlsVersionCache.entries().size();
          std::string answer = post(server.url("/form"));
          return answer + "|" + std::to_string(tlsVersionCache.entries().size() - recordedBefore);
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(outcome.ended) << "the post still ran after 90 s";
    EXPECT_THAT(outcome.result, ::testing::MatchesRegex("\\.*\\|0")) << "only trickled bytes, nothing recorded";
    // Over TLS the 1.3 probe reached the server and trickled; the 1.2 and
    // 1.1 probes failed at their handshakes; the post then trickled too.
    const std::vector<std::string> expected =
        std::string(tls) == "none" ? std::vector<std::string>{"POST /form "}
                                   : std::vector<std::string>{"GET /form TLSv1.3", "POST /form TLSv1.3"};
    EXPECT_EQ(methodsAndVersions(server), expected);
  }
  EXPECT_EQ(log.serviceLog(), "");
}

// A regular file the kernel offers no way to read, whoever asks: sysfs
// refuses read opens of write-only attributes, procfs has no read
// operation for clear_refs.
std::string unreadableFile() {
  for (const char* path : {"/sys/bus/pci/rescan", "/proc/self/clear_refs"}) {
    if (!platform::fileExists(path)) continue;
    try {
      platform::readFile(path);
    } catch (const std::exception&) {
      return path;
    }
  }
  return {};
}

TEST_F(THTTPTls, UnreadableFileReturnsAndLogsTheErrorAndSendsNothing) {
  std::string path = unreadableFile();
  if (path.empty()) GTEST_SKIP() << "no unreadable regular file on this system";
  TestServer server({});
  THTTP http("utf-8", settings);
  http.url = server.url("/form");
  http.files = {path};

  std::string result = http.post();
  EXPECT_NE(result.find(path), std::string::npos) << result;
  EXPECT_EQ(occurrences(log.serviceLog(), "\tTHTTP.post() -> Erro: " + result + "\r\n"), 1) << log.serviceLog();
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
