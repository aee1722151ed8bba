#pragma once
// Helpers of the database benchmarks: a scratch folder with a fresh
// database created through the embedded engine, a stopwatch, and heap use.
#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/firebird/Database.h"

namespace bench {

class ScratchDb {
 public:
  ScratchDb() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuri-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = tmpl + "/";
    std::filesystem::create_directory(folder_ + "Logs");
    fb::Database db;
    db.setConnectionString(path());
    db.setParams({"user_name=SYSDBA"});
    db.createDatabase();
  }
  ~ScratchDb() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ScratchDb(const ScratchDb&) = delete;
  ScratchDb& operator=(const ScratchDb&) = delete;
  const std::string& folder() const { return folder_; }
  std::string path() const { return folder_ + "bench.fdb"; }

 private:
  std::string folder_;
};

// Seconds taken by f.
template <class F>
double seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Bytes of heap in use.
inline size_t heapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

}  // namespace bench
