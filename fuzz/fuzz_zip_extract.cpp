// Fuzz target: the support library's unpacking of one archive entry. The
// input describes an archive that the target builds in memory with libzip
// (entries with names, contents and compression methods), optionally
// damages at chosen offsets, or is taken as the archive's bytes as they are.
// The archive is written to a temporary folder and one entry unpacked.
// Besides not crashing, bombing or hanging:
//   - a built, undamaged archive yields the entry's exact content;
//   - the target folder holds the target alone after success, and nothing
//     at all after a failure (no temporary file is left behind).
#include <dirent.h>
#include <sys/stat.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZipExtract.h"
#include "platform/FileSystem.h"

namespace {

struct Entry {
  std::string name;
  std::string content;
};

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// A fresh folder for this process, made once.
const std::string& workFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/zuri-fuzz-zip-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    return std::string(pattern) + "/";
  }();
  return folder;
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) std::abort();
  while (dirent* e = ::readdir(dir.get())) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

bool plainName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c < 0x21 || c > 0x7E || c == '/' || c == '\\') return false;
  return true;
}

// Builds the archive in memory; nullopt when libzip refuses the description.
std::optional<std::string> buildArchive(const std::vector<Entry>& entries, const std::vector<int32_t>& methods) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> memory(zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_error_fini(&error);
  if (!memory) return std::nullopt;
  zip_source_keep(memory.get());  // stays ours after the archive is closed
  zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, nullptr);
  if (!archive) {
    zip_source_free(memory.get());  // the reference the archive did not take
    return std::nullopt;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    zip_source_t* data = zip_source_buffer(archive, entries[i].content.data(), entries[i].content.size(), 0);
    if (!data) continue;
    zip_int64_t index = zip_file_add(archive, entries[i].name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      continue;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), methods[i], 0);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return std::nullopt;
  }
  zip_stat_t info;
  if (zip_source_stat(memory.get(), &info) != 0 || zip_source_open(memory.get()) != 0) return std::nullopt;
  std::string bytes(info.size, '\0');
  zip_int64_t n = zip_source_read(memory.get(), bytes.data(), bytes.size());
  zip_source_close(memory.get());
  if (n < 0 || static_cast<zip_uint64_t>(n) != info.size) return std::nullopt;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int mode = input.ConsumeIntegralInRange(0, 2);  // 0 built, 1 built and damaged, 2 raw bytes
  const std::string wanted = input.ConsumeRandomLengthString(24);
  if (!plainName(wanted)) return 0;  // the entry name is the target's file name
  std::string archiveBytes;
  std::optional<std::string> expected;

  if (mode == 2) {
    archiveBytes = input.ConsumeRemainingBytesAsString();
  } else {
    std::vector<Entry> entries;
    std::vector<int32_t> methods;
    const int count = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i) {
      Entry e;
      e.name = input.ConsumeRandomLengthString(32);
      methods.push_back(input.ConsumeBool() ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
      // Long runs make deflate's output much smaller than its input.
      if (input.ConsumeBool())
        e.content.assign(input.ConsumeIntegralInRange<size_t>(0, 1 << 20), static_cast<char>(input.ConsumeIntegral<uint8_t>()));
      else
        e.content = input.ConsumeRandomLengthString(4096);
      entries.push_back(std::move(e));
    }
    auto built = buildArchive(entries, methods);
    if (!built) return 0;
    archiveBytes = std::move(*built);
    if (mode == 1) {
      while (input.remaining_bytes() >= 3 && !archiveBytes.empty()) {
        size_t at = input.ConsumeIntegralInRange<size_t>(0, archiveBytes.size() - 1);
        archiveBytes[at] = static_cast<char>(input.ConsumeIntegral<uint8_t>());
      }
    } else {
      // The first entry whose last name part is the wanted name; the oracle
      // holds only for plain ASCII names, which libzip keeps as they are.
      for (const Entry& e : entries) {
        std::string last = e.name.substr(e.name.rfind('/') + 1);
        bool ascii = true;
        for (unsigned char c : e.name) ascii = ascii && c >= 0x20 && c < 0x7F;
        if (!ascii) {
          expected.reset();
          break;
        }
        if (last == wanted && !expected) expected = e.content;
      }
    }
  }

  const std::string archivePath = workFolder() + "openSSL.zip";
  const std::string outFolder = workFolder() + "out/";
  ::mkdir(outFolder.c_str(), 0700);
  {
    std::ofstream out(archivePath, std::ios::binary | std::ios::trunc);
    out.write(archiveBytes.data(), static_cast<std::streamsize>(archiveBytes.size()));
  }
  const std::string target = outFolder + wanted;

  korvato::ExtractResult result = korvato::extractEntry(archivePath, wanted, target);
  std::vector<std::string> left = folderEntries(outFolder);
  if (result == korvato::kExtracted) {
    if (left.size() != 1 || left[0] != wanted) std::abort();
    if (expected && platform::readFile(target) != *expected) std::abort();
  } else if (!left.empty()) {
    std::abort();  // a failed unpacking left a file behind
  }
  if (expected && result != korvato::kExtracted) std::abort();
  ::unlink(target.c_str());
  return 0;
}
