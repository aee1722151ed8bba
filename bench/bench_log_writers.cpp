// Several processes writing one log near its size limit: lines lost with
// and without the folder lock; and what the lock costs one writer per write.
//
// Usage: bench_log_writers [processes] [writes per process] [single-writer rounds]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "log/ULog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kLimit = 1000000;  // the service log's

std::string oldContent(size_t size) {
  const std::string line = "13/12/2026 10:11:12\tTMyDB.SelectSQL() -> Erro: a typical message of the service log\r\n";
  std::string content;
  while (content.size() + line.size() <= size) content += line;
  return content;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string message(int writer, int line) {
  char text[64];
  std::snprintf(text, sizeof text, "writer %d line %04d", writer, line);
  return text;
}

struct Outcome {
  int lost = 0;
  int failed = 0;  // processes that did not end with status 0
  double seconds = 0;
  size_t finalSize = 0;
};

// `processes` writers at once, `writes` lines each, on a log whose old
// content leaves room for all of them below the limit (so that none is
// dropped by the log's starting over).
Outcome concurrentRun(const std::string& path, int processes, int writes, LogLocking locking) {
  const size_t room = static_cast<size_t>(processes) * static_cast<size_t>(writes) * 48 + 4096;
  writeFile(path, oldContent(kLimit - room));
  auto start = Clock::now();
  std::vector<pid_t> pids;
  for (int w = 0; w < processes; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int status = 0;
      try {
        TLog log(path, kLimit);
        for (int i = 0; i < writes; ++i) log.write(message(w, i), locking);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", w, e.what());
        status = 1;
      }
      ::_exit(status);
    }
    pids.push_back(pid);
  }
  Outcome outcome;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++outcome.failed;
  }
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::string content = readFile(path);
  outcome.finalSize = content.size();
  std::set<std::string> found;
  for (size_t pos = 0; (pos = content.find("\twriter ", pos)) != std::string::npos; ++pos)
    found.insert(content.substr(pos + 1, message(0, 0).size()));
  for (int w = 0; w < processes; ++w)
    for (int i = 0; i < writes; ++i)
      if (!found.count(message(w, i))) ++outcome.lost;
  return outcome;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

}  // namespace

int main(int argc, char** argv) {
  int processes = argc > 1 ? std::atoi(argv[1]) : 4;
  int writes = argc > 2 ? std::atoi(argv[2]) : 500;
  int rounds = argc > 3 ? std::atoi(argv[3]) : 1000;
  auto dir = std::filesystem::temp_directory_path() / ("zuri-bench-log-writers-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "zurivezazoro.txt").string();

  std::printf("%d processes x %d writes on one log (limit %d bytes, old content up to the room they need)\n",
              processes, writes, kLimit);
  for (auto [name, locking] : {std::pair{"with the lock   ", LogLocking::Folder},
                               std::pair{"without the lock", LogLocking::None}}) {
    Outcome o = concurrentRun(path, processes, writes, locking);
    std::printf("  %s: lines lost %d of %d (%.1f %%), writers failed %d, %.2f s, final size %zu bytes\n", name,
                o.lost, processes * writes, 100.0 * o.lost / (processes * writes), o.failed, o.seconds, o.finalSize);
  }

  // One writer, interleaved so that both see the same machine state and
  // the same log sizes (the log grows by one line per write, far below the
  // limit for all rounds).
  writeFile(path, oldContent(kLimit - static_cast<size_t>(rounds) * 2 * 48 - 4096));
  TLog log(path, kLimit);
  std::vector<double> locked, unlocked;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    log.write(message(0, i), LogLocking::Folder);
    locked.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    t0 = Clock::now();
    log.write(message(1, i), LogLocking::None);
    unlocked.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::filesystem::remove_all(dir);
  std::printf("one writer, %d writes each way on a log of about %d KB:\n", rounds, kLimit / 1000 - rounds * 96 / 1000);
  std::printf("  with the lock    median %.1f us, mean %.1f us\n", median(locked), mean(locked));
  std::printf("  without the lock median %.1f us, mean %.1f us\n", median(unlocked), mean(unlocked));
  std::printf("  cost of the lock: median %+.1f %%, mean %+.1f %% (goal <= 5 %%)\n",
              100.0 * (median(locked) / median(unlocked) - 1), 100.0 * (mean(locked) / mean(unlocked) - 1));
  return 0;
}
