// TLS library provisioning with temporary install and executable folders and
// a loopback update server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include "support/StderrCapture.h"
#include "platform/FileSystem.h"
#include "support/InChild.h"
#include "support/LogMessages.h"
#include "support/TempDir.h"
#include "support/TestServer.h"
#include "provisioning/Download.h"
#include "provisioning/TlsProvisioning.h"

namespace {

using testing_support::entriesIn;
using testing_support::readBytes;
using testing_support::ServerOptions;
using testing_support::TempDir;
using testing_support::TestServer;
using testing_support::writeBytes;

// The report UnZip writes to stderr when the support library cannot be loaded from the
// executable's folder.
const std::string kLoadFailure = "UnZip() -> Não foi possível carregar a biblioteca Korvato.DLL";

// What stands in the executable's folder: content of the file, or "-" for none.
std::string contentOf(const std::string& path) { return platform::fileExists(path) ? readBytes(path) : "-"; }

// A temporary root holding two install folders and an executable folder. Each path ends in '/', so
// file names are appended directly. settings() lists the install folders in search order, followed
// by the executable folder, the update server address and the expected SHA-256.
struct Folders {
  TempDir root;
  std::string first = root / "inst-a/";
  std::string second = root / "inst-b/";
  std::string exe = root / "exe/";
  Folders() {
    for (const std::string& f : {first, second, exe}) std::filesystem::create_directory(f);
  }
  ProvisioningSettings settings(const std::string& server, const std::string& sha256) const {
    return {{first, second}, exe, server, sha256};
  }
};

// Which library files each install folder holds and which already stand beside the executable. The
// last two fields give the expected content beside the executable afterwards, with "-" for no
// file. Copies carry an "a:" or "b:" prefix that tells which folder they came from.
struct InstallCase {
  const char* what;
  std::vector<std::string> firstFolder, secondFolder, alreadyBesideExecutable;
  std::string crypto, ssl;  // expected beside the executable afterwards
};

// Lets gtest name each parameter by its what text in test names and failure messages.
void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.what; }

class ProvisionFromInstallFolder : public ::testing::TestWithParam<InstallCase> {};

TEST_P(ProvisionFromInstallFolder, CopiesWithoutOverwritingAndDownloadsNothing) {
  Folders folders;
  for (const std::string& f : GetParam().firstFolder) writeBytes(folders.first + f, "a:" + f);
  for (const std::string& f : GetParam().secondFolder) writeBytes(folders.second + f, "b:" + f);
  for (const std::string& f : GetParam().alreadyBesideExecutable) writeBytes(folders.exe + f, "old");
  // An update server that cannot be reached: true can only come from the copies.
  std::string unreachable = "http://127.0.0.1:" + std::to_string(testing_support::unusedPort());

  // The digest is empty and the server is unreachable, so success and the expected contents can
  // only come from copying out of an install folder.
  EXPECT_TRUE(provideSSLLibraries(folders.settings(unreachable, "")));
  EXPECT_EQ(contentOf(folders.exe + "libcrypto.so.3"), GetParam().crypto);
  EXPECT_EQ(contentOf(folders.exe + "libssl.so.3"), GetParam().ssl);
}

const std::vector<std::string> kBoth = {"libcrypto.so.3", "libssl.so.3"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ProvisionFromInstallFolder,
    ::testing::Values(InstallCase{"both_folders_first_wins", kBoth, kBoth, {}, "a:libcrypto.so.3", "a:libssl.so.3"},
                      InstallCase{"second_folder", {}, kBoth, {}, "b:libcrypto.so.3", "b:libssl.so.3"},
                      InstallCase{"qualifies_by_first_file_alone", {"libcrypto.so.3"}, kBoth, {}, "a:libcrypto.so.3", "-"},
                      InstallCase{"second_file_alone_does_not_qualify", {"libssl.so.3"}, kBoth, {}, "b:libcrypto.so.3",
                                  "b:libssl.so.3"},
                      InstallCase{"existing_file_kept", kBoth, {}, {"libcrypto.so.3"}, "old", "a:libssl.so.3"}));

// The archive on a loopback update server.
class ProvisionByDownload : public ::testing::Test {
 protected:
  // Builds the archive with zip -X and writes its SHA-256 as 64 lowercase hex digits without a
  // newline, which becomes digest. This needs zip, sha256sum, cut and tr to be available to the
  // shell.
  ProvisionByDownload() {
    writeBytes(content / "libcrypto.so.3", "crypto from the archive");
    writeBytes(content / "libssl.so.3", "ssl from the archive");
    EXPECT_EQ(testing_support::runShell("cd '" + content.path() + "' && zip -q -X openSSL.zip libcrypto.so.3 libssl.so.3 && "
                                        "sha256sum openSSL.zip | cut -c1-64 | tr -d '\\n' > digest"),
              0);
    digest = readBytes(content / "digest");
  }
  // The server answers only at /update/openSSL.zip, so the provisioning must request that path
  // under the server address.
  ServerOptions archiveServer() const {
    ServerOptions options;
    options.bodyFile = content / "openSSL.zip";
    options.onlyPath = "/update/openSSL.zip";
    return options;
  }
  // Places the built support library that does the unpacking in the executable folder. Tests that
  // skip this call see the load failure report instead.
  void supportLibraryBesideExecutable() const {
    std::filesystem::copy_file(testing_support::buildPath("libKorvato.so"), folders.exe + "libKorvato.so");
  }

  TempDir content;
  std::string digest;
  Folders folders;  // no install folder holds the libraries
};

// A stale archive in the executable folder is replaced and then deleted after unpacking. The
// digest is given in uppercase, so a matching digest is accepted whatever its case. Exactly one
// request is made, and nothing is reported.
TEST_F(ProvisionByDownload, VerifiedArchiveIsUnpackedAndDeleted) {
  TestServer server(archiveServer());
  supportLibraryBesideExecutable();
  writeBytes(folders.exe + "openSSL.zip", "left by someone else");
  std::string upperDigest = digest;
  for (char& c : upperDigest) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

  testing_support::StderrCapture reports;
  EXPECT_TRUE(provideSSLLibraries(folders.settings(server.url("/"), upperDigest)));
  EXPECT_EQ(reports.text(), "");
  EXPECT_EQ(contentOf(folders.exe + "libcrypto.so.3"), "crypto from the archive");
  EXPECT_EQ(contentOf(folders.exe + "libssl.so.3"), "ssl from the archive");
  EXPECT_FALSE(std::filesystem::exists(folders.exe + "openSSL.zip"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/update/openSSL.zip");
}

// With no support library, the download still succeeds but each of the two unpacking calls reports
// kLoadFailure. No library appears, the archive is still deleted, and the result stays true.
TEST_F(ProvisionByDownload, WithoutSupportLibraryBothUnpackingsReportAndTheResultStaysTrue) {
  TestServer server(archiveServer());
  testing_support::StderrCapture reports;
  EXPECT_TRUE(provideSSLLibraries(folders.settings(server.url(""), digest)));
  EXPECT_EQ(testing_support::occurrences(reports.text(), kLoadFailure), 2);
  EXPECT_EQ(contentOf(folders.exe + "libcrypto.so.3"), "-");
  EXPECT_FALSE(std::filesystem::exists(folders.exe + "openSSL.zip"));
}

// serverUp false points the settings at an unused port. rightDigest picks the real digest or 64
// zeros, and digestGiven false sends an empty digest.
struct FailedDownloadCase {
  const char* what;
  bool serverUp;
  std::string path;    // the archive's path on the server
  bool rightDigest;
  bool digestGiven;
};

void PrintTo(const FailedDownloadCase& c, std::ostream* os) { *os << c.what; }

class FailedDownload : public ProvisionByDownload, public ::testing::WithParamInterface<FailedDownloadCase> {};

TEST_P(FailedDownload, LeavesNothingAndLoadsNothing) {
  ServerOptions options = archiveServer();
  options.onlyPath = GetParam().path;
  TestServer server(options);
  supportLibraryBesideExecutable();
  std::string address = GetParam().serverUp ? server.url("")
                                            : "http://127.0.0.1:" + std::to_string(testing_support::unusedPort());
  // Empty when no digest is given, the archive's real digest when it is right, and 64 '0'
  // characters when it is wrong.
  std::string sha = !GetParam().digestGiven ? "" : GetParam().rightDigest ? digest : std::string(64, '0');
  writeBytes(folders.exe + "openSSL.zip", "left by someone else");

  testing_support::StderrCapture reports;
  EXPECT_FALSE(provideSSLLibraries(folders.settings(address, sha)));
  EXPECT_EQ(reports.text(), "");
  // After any failed download, only the support library remains in the executable folder: the
  // stale archive is gone and no library was unpacked. This line checks the first entry's name,
  // and the next checks that it is the only one.
  EXPECT_EQ(std::filesystem::directory_iterator(folders.exe)->path().filename(), "libKorvato.so");
  EXPECT_EQ(entriesIn(folders.exe), 1u);
}

// A wrong or missing digest fails the download even when the archive arrives, as do a 404 for the
// requested path and a closed port.
INSTANTIATE_TEST_SUITE_P(Cases, FailedDownload,
                         ::testing::Values(FailedDownloadCase{"wrong_digest", true, "/update/openSSL.zip", false, true},
                                           FailedDownloadCase{"no_digest", true, "/update/openSSL.zip", false, false},
                                           FailedDownloadCase{"not_found", true, "/elsewhere.zip", true, true},
                                           FailedDownloadCase{"unreachable", false, "/update/openSSL.zip", true, true}));

// An empty server address fails and still removes a stale archive. A missing executable folder
// fails both provideSSLLibraries and a direct downloadFile, which throws std::system_error. The
// empty request list shows that none of these calls reached the server.
TEST_F(ProvisionByDownload, NoUpdateServerOrNoArchiveFolderIsFalse) {
  TestServer server(archiveServer());
  // Without an update server the download cannot happen, and an archive
  // left in the folder goes, as after any failed download.
  writeBytes(folders.exe + "openSSL.zip", "left by someone else");
  EXPECT_FALSE(provideSSLLibraries(folders.settings("", digest)));
  EXPECT_FALSE(std::filesystem::exists(folders.exe + "openSSL.zip"));
  ProvisioningSettings missingFolder = folders.settings(server.url(""), digest);
  missingFolder.executableFolder = folders.root / "missing/";
  EXPECT_FALSE(provideSSLLibraries(missingFolder));
  EXPECT_THROW(downloadFile(server.url("/update/openSSL.zip"), missingFolder.executableFolder + "openSSL.zip", digest),
               std::system_error);
  EXPECT_TRUE(server.requests().empty());
}

// Provisioning in a child process with a hard time-out: "true", "false".
testing_support::ChildOutcome provideInChild(const ProvisioningSettings& settings) {
  // Runs provisioning in a forked child with a 60-second limit, so a call blocked on a FIFO shows
  // as ended false instead of hanging the test.
  return testing_support::runInChild([&] { return std::string(provideSSLLibraries(settings) ? "true" : "false"); },
                                     std::chrono::seconds(60));
}

// A FIFO at any name the provisioning opens never holds it: the archive's
// name is refused before anything is downloaded (and the FIFO stays), an
// install folder whose library is a FIFO does not qualify, and a FIFO in
// place of the second library only makes that copy fail.
TEST_F(ProvisionByDownload, FifoAtAnyNameIsRefusedWithoutBlocking) {
  TestServer server(archiveServer());
  ASSERT_EQ(::mkfifo((folders.exe + "openSSL.zip").c_str(), 0600), 0);
  auto outcome = provideInChild(folders.settings(server.url(""), digest));
  ASSERT_TRUE(outcome.ended) << "provisioning blocked on the FIFO";
  EXPECT_EQ(outcome.result, "false");
  EXPECT_EQ(std::filesystem::status(folders.exe + "openSSL.zip").type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(server.requests().empty());

  // In the second phase the server address is empty, so only install folders count. The first
  // folder's libcrypto.so.3 is a FIFO, so that folder does not qualify. The second folder's
  // regular libcrypto.so.3 is copied, while its libssl.so.3 FIFO makes only that copy fail, and
  // the result stays true.
  ASSERT_EQ(::mkfifo((folders.first + "libcrypto.so.3").c_str(), 0600), 0);
  writeBytes(folders.second + "libcrypto.so.3", "b:crypto");
  ASSERT_EQ(::mkfifo((folders.second + "libssl.so.3").c_str(), 0600), 0);
  outcome = provideInChild(folders.settings("", ""));
  ASSERT_TRUE(outcome.ended) << "provisioning blocked on a FIFO in an install folder";
  EXPECT_EQ(outcome.result, "true");
  EXPECT_EQ(contentOf(folders.exe + "libcrypto.so.3"), "b:crypto");
  EXPECT_FALSE(std::filesystem::exists(folders.exe + "libssl.so.3"));
}

// With the overall limit at 3 s, an update server that trickles the archive
// two bytes a second ends the download as a failure.
TEST_F(ProvisionByDownload, TricklingUpdateServerEndsAsAFailedDownload) {
  // A server started without bodyFile or onlyPath that trickles two bytes a second. With
  // httpTimeout at 3 seconds, the download must fail well before the child's 60-second limit.
  ServerOptions options;
  options.trickle = true;
  TestServer server(options);
  ProvisioningSettings settings = folders.settings(server.url(""), digest);
  settings.httpTimeout = std::chrono::seconds(3);
  auto outcome = provideInChild(settings);
  ASSERT_TRUE(outcome.ended) << "the download still ran after a minute";
  EXPECT_EQ(outcome.result, "false");
  EXPECT_FALSE(std::filesystem::exists(folders.exe + "openSSL.zip"));
}

// The support library takes UTF-16 paths: a folder whose name is not UTF-8
// cannot be used, and the provisioning says so and fails before it
// downloads anything.
TEST_F(ProvisionByDownload, FolderNameThatIsNotUtf8FailsWithAReport) {
  TestServer server(archiveServer());
  ProvisioningSettings settings = folders.settings(server.url(""), digest);
  // The folder name contains a byte that is not valid UTF-8, so it cannot be turned into the
  // UTF-16 paths the support library takes.
  settings.executableFolder = folders.root / "Laborat\xF3rio/";
  std::filesystem::create_directory(settings.executableFolder);
  std::filesystem::copy_file(testing_support::buildPath("libKorvato.so"), settings.executableFolder + "libKorvato.so");
  testing_support::StderrCapture reports;
  EXPECT_FALSE(provideSSLLibraries(settings));
  EXPECT_NE(reports.text().find("the folder name is not valid UTF-8"), std::string::npos);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(settings.executableFolder + "libcrypto.so.3"));
}

}  // namespace
