#pragma once
// Helpers of the database benchmarks: a scratch folder with a fresh
// database created through the embedded engine, an attachment made with the
// raw client API, a stopwatch, and heap use.
#include <ibase.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <stdexcept>
#include <string>

#include "config/EnvironmentSettings.h"
#include "platform/firebird/Client.h"
#include "platform/firebird/Database.h"

namespace bench {

class ScratchDb {
 public:
  ScratchDb() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuri-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = tmpl + "/";
    std::filesystem::create_directory(folder_ + "Logs");
    platform::firebird::Database db(path(), {"user_name=SYSDBA"});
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

// The floors' attachment: SYSDBA, the connection's default character set
// (WIN1252) unless told otherwise, straight through the client's dispatcher.
inline platform::firebird::AttachmentHandle rawAttach(const std::string& path, const char* charset = kDefaultDatabaseCharset) {
  platform::firebird::Status st;
  platform::firebird::XpbBuilder dpb(Firebird::IXpbBuilder::DPB, st);
  dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
  dpb->insertString(&st, isc_dpb_lc_ctype, charset);
  platform::firebird::ProviderHandle provider(platform::firebird::master()->getDispatcher());
  return platform::firebird::AttachmentHandle(
      provider->attachDatabase(&st, path.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st)));
}

// Seconds taken by f.
template <class F>
double seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Bytes of heap in use.
inline size_t heapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Highest heap use seen while f runs, sampled every 200 microseconds by a
// second thread.
template <class F>
size_t peakHeapDuring(F&& f) {
  std::atomic<bool> done{false};
  std::atomic<size_t> peak{heapInUse()};
  std::thread sampler([&] {
    while (!done) {
      size_t now = heapInUse();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  f();
  peak = std::max(peak.load(), heapInUse());
  done = true;
  sampler.join();
  return peak;
}

}  // namespace bench
