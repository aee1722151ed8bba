// Time of one TLog::write on a log just under its 1000000-byte limit, against
// a floor that does only the I/O the format needs: read the old file, write
// the new line and the old bytes to a new file, rename it over the old one.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/ULog.h"
#include "platform/UniqueFd.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string makeLog(size_t limit) {
  std::string content;
  const std::string line = "13/12/2026 10:11:12\tTMyDB.SelectSQL() -> Erro: a typical message of the service log\r\n";
  while (content.size() + line.size() < limit - 100) content += line;
  return content;
}

void restore(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void floorWrite(const std::string& path, const std::string& line) {
  std::string old;
  {
    platform::UniqueFd in(::open(path.c_str(), O_RDONLY));
    old = platform::readAll(in.get(), path);
  }
  std::string tmp = path + ".floor";
  platform::UniqueFd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  iovec parts[3] = {{const_cast<char*>(line.data()), line.size()}, {const_cast<char*>("\r\n"), 2},
                    {old.data(), old.size()}};
  if (::writev(out.get(), parts, 3) < 0) std::perror("writev");
  out.closeOrThrow(tmp);
  ::rename(tmp.c_str(), path.c_str());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  auto dir = std::filesystem::temp_directory_path() / ("zuri-bench-log-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "zurivezazoro.txt").string();
  std::string content = makeLog(1000000);
  TLog log(path, 1000000);
  const std::string message = "Carregando configurações no DB\tOK";
  const std::string floorLine = "13/12/2026 10:11:12\tCarregando configura\xE7\xF5" "es no DB\tOK";

  std::vector<double> ours, floor;
  for (int i = 0; i < rounds; ++i) {  // interleaved, so both see the same machine state
    restore(path, content);
    auto t0 = Clock::now();
    log.write(message);
    ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    restore(path, content);
    t0 = Clock::now();
    floorWrite(path, floorLine);
    floor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::filesystem::remove_all(dir);
  double a = median(ours), b = median(floor);
  std::printf("log size before write: %zu bytes, rounds: %d\n", content.size(), rounds);
  std::printf("TLog::write   median %.1f us\n", a);
  std::printf("floor (I/O)   median %.1f us\n", b);
  std::printf("ratio %.2f (goal <= 1.10)\n", a / b);
  return 0;
}
