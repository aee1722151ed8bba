// libKorvato.so's export `unzip` and its wrapper UnZip: the texts' calling
// form, unpacking, results, and the three reports.
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "support/StderrCapture.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "provisioning/LengthPrefixedText.h"
#include "provisioning/UKorvatoDLL.h"

namespace {

using testing_support::entriesIn;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// The pointer from get() has a 32-bit byte count in the two UTF-16 units before it and a zero unit
// after the text. Here 'a', 'é', the surrogate pair D834 DD1E, and byte 0x80 read as Windows-1252
// (U+20AC) make 5 units, so 10 bytes. An empty text gives a null pointer instead.
TEST(LengthPrefixedText, IsUtf16WithByteLengthBeforeAndZeroAfter) {
  // "aé𝄞" then a byte that is not UTF-8, read as Windows-1252 (0x80 is the euro sign).
  TLengthPrefixedText text("a\xC3\xA9\xF0\x9D\x84\x9E\x80");
  const char16_t* units = text.get();
  ASSERT_NE(units, nullptr);
  uint32_t bytes = 0;
  std::memcpy(&bytes, units - 2, sizeof bytes);
  EXPECT_EQ(bytes, 10u);
  EXPECT_EQ(std::u16string(units, 5), (std::u16string{u'a', u'\u00E9', 0xD834, 0xDD1E, u'\u20AC'}));
  EXPECT_EQ(units[5], u'\0');
  EXPECT_EQ(TLengthPrefixedText("").get(), nullptr);
}

// An archive with both libraries, one of them in a subfolder.
struct ArchiveFolder {
  TempDir dir;
  std::string archive = dir / "openSSL.zip";
  ArchiveFolder() {
    std::filesystem::create_directory(dir / "lib");
    writeBytes(dir / "libcrypto.so.3", "crypto bytes");
    writeBytes(dir / "lib/libssl.so.3", "ssl bytes");
    EXPECT_EQ(testing_support::runShell("cd '" + dir.path() + "' && zip -q -X openSSL.zip libcrypto.so.3 lib/libssl.so.3"), 0);
  }
};

TEST(SupportLibraryExport, UnpacksTheEntryNamedLikeTheTarget) {
  using Export = int32_t (*)(const char16_t*, const char16_t*, const char16_t*);
  // The dlclose deleter closes the library when the test ends, even after a failed assertion.
  std::unique_ptr<void, int (*)(void*)> library(::dlopen(testing_support::buildPath("libKorvato.so").c_str(), RTLD_NOW),
                                               ::dlclose);
  ASSERT_TRUE(library) << ::dlerror();
  auto unzip = reinterpret_cast<Export>(::dlsym(library.get(), "unzip"));
  ASSERT_NE(unzip, nullptr);

  ArchiveFolder folder;
  TempDir out;
  std::filesystem::create_directory(out / "pasta ção");
  auto call = [&](const std::string& archive, const std::string& target) {
    // The third text is empty, so unzip receives a null pointer there.
    TLengthPrefixedText a(archive), t(target), x("");
    return unzip(a.get(), t.get(), x.get());
  };

  EXPECT_EQ(call(folder.archive, out / "pasta ção/libcrypto.so.3"), 0);
  EXPECT_EQ(readBytes(out / "pasta ção/libcrypto.so.3"), "crypto bytes");
  EXPECT_EQ(call(folder.archive, out / "libssl.so.3"), 0);
  EXPECT_EQ(readBytes(out / "libssl.so.3"), "ssl bytes");
  // A missing archive is the one failure with its own code, -2.
  EXPECT_EQ(call(folder.dir / "missing.zip", out / "libcrypto.so.3"), -2);

  struct Failure {
    std::string archive, target;
  };
  writeBytes(folder.dir / "not-a-zip.zip", "plain text");
  // Failure cases: a target name matching no entry, a target that already exists, an archive that
  // is not a zip, a target folder that does not exist, and an empty archive path passed as null.
  // Each must return some negative code other than -2.
  for (const Failure& f : {Failure{folder.archive, out / "absent.so"}, Failure{folder.archive, out / "pasta ção/libcrypto.so.3"},
                           Failure{folder.dir / "not-a-zip.zip", out / "libcrypto.so.3"},
                           Failure{folder.archive, out / "no-folder/libcrypto.so.3"}, Failure{"", out / "libcrypto.so.3"}}) {
    int32_t result = call(f.archive, f.target);
    EXPECT_LT(result, 0) << f.archive << " -> " << f.target;
    EXPECT_NE(result, -2) << f.archive << " -> " << f.target;
  }
  EXPECT_EQ(readBytes(out / "pasta ção/libcrypto.so.3"), "crypto bytes");  // never replaced
  // Only the "pasta ção" folder and libssl.so.3 remain, so failed calls leave no partial or
  // temporary file in the target folder.
  EXPECT_EQ(entriesIn(out.path()), 2u);  // no temporary left
}

// UnZip loads libKorvato.so from the given folder and calls its unzip export.
TEST(UnZipWrapper, ReportsEachUnreachableOrFailedCallWithoutBlocking) {
  ArchiveFolder folder;
  TempDir withLibrary, withoutLibrary, withoutExport;
  std::filesystem::copy_file(testing_support::buildPath("libKorvato.so"), withLibrary / "libKorvato.so");
  // A real library that has no `unzip`: libcurl.
  Dl_info curlLibrary{};
  // dladdr on curl_version finds the file of the loaded libcurl. It is copied under the support
  // library's name, so it loads but has no unzip export.
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&curl_version), &curlLibrary), 0);
  std::filesystem::copy_file(curlLibrary.dli_fname, withoutExport / "libKorvato.so");

  struct Case {
    std::string folder, archive;
    int32_t result;
    std::string report;
  };
  for (const Case& c :
       {Case{withLibrary.path(), folder.archive, 0, ""},
        Case{withLibrary.path(), folder.dir / "missing.zip", -2, "Arquivo compactado não encontrado"},
        Case{withoutLibrary.path(), folder.archive, 0, "UnZip() -> Não foi possível carregar a biblioteca Korvato.DLL"},
        Case{withoutExport.path(), folder.archive, 0, "unzip() not found on Korvato.DLL"}}) {
    TempDir target;
    testing_support::StderrCapture reports;
    // UnZip returns 0 when the library cannot be loaded or lacks the export, and only the report
    // tells these cases apart. The target exists only after a 0 result with no report.
    EXPECT_EQ(UnZip(c.archive, target / "libcrypto.so.3", "", c.folder), c.result) << c.folder;
    std::string text = reports.text();
    EXPECT_EQ(text.empty(), c.report.empty()) << text;
    EXPECT_NE(text.find(c.report), std::string::npos) << text;
    EXPECT_EQ(platform::fileExists(target / "libcrypto.so.3"), c.result == 0 && c.report.empty());
  }
}

}  // namespace
