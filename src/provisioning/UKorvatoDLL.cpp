/*
 * Loads the support library anew on each call, looks up unzip and calls it with the texts as
 * length-prefixed UTF-16; the handle closes the library on every return.
 */
#include "provisioning/UKorvatoDLL.h"

#include <dlfcn.h>

#include <memory>

#include "platform/FileSystem.h"
#include "platform/SystemReport.h"
#include "provisioning/LengthPrefixedText.h"

namespace {

using UnzipExport = int32_t (*)(const char16_t*, const char16_t*, const char16_t*);

// dlclose runs only for a loaded library: unique_ptr skips its deleter when the handle is null.
struct LibraryCloser {
  void operator()(void* library) const { ::dlclose(library); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

LibraryHandle loadSupportLibrary(const std::string& folder) {
  std::string besideExecutable = folder + kSupportLibraryFile;
  // RTLD_NOW resolves all symbols at load, so unresolved ones fail the load here; RTLD_LOCAL keeps
  // the library's symbols out of later global lookups.
  if (platform::fileExists(besideExecutable)) return LibraryHandle(::dlopen(besideExecutable.c_str(), RTLD_NOW | RTLD_LOCAL));
  return LibraryHandle(::dlopen(kSupportLibraryFile, RTLD_NOW | RTLD_LOCAL));
}

void report(const char* message) { platform::reportToSystem(message); }

}  // namespace

int32_t UnZip(const std::string& archive, const std::string& target, const std::string& extra,
              const std::string& libraryFolder) {
  LibraryHandle library = loadSupportLibrary(libraryFolder);
  if (!library) {
    report("UnZip() -> Não foi possível carregar a biblioteca Korvato.DLL");
    return 0;
  }
  auto unzip = reinterpret_cast<UnzipExport>(::dlsym(library.get(), "unzip"));
  if (!unzip) {
    report("unzip() not found on Korvato.DLL");
    return 0;
  }
  // An empty extra becomes a null pointer for the export.
  TLengthPrefixedText archiveText(archive), targetText(target), extraText(extra);
  int32_t result = unzip(archiveText.get(), targetText.get(), extraText.get());
  if (result == -2) report("Arquivo compactado não encontrado");
  return result;
}
