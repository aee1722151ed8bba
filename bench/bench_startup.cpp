// Time from process start to the service reporting itself running, on an
// embedded demo database: the service is started with NOTIFY_SOCKET pointing
// at our own datagram socket and the clock stops at its READY=1. Median of
// repeated runs. Usage: bench_startup [runs]
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Two levels above the running binary's own folder; the service binary and the demo script are
// found from there.
std::string buildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path().string(); }

// Reads notification datagrams until one holds READY=1, each wait lasting at most 20 s; false on a
// timeout, a poll error, or a child found exited after a datagram without READY=1.
bool waitReady(int sock, pid_t child, double& ms, Clock::time_point start) {
  char buffer[512];
  for (;;) {
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return false;
    // One byte is kept free for the terminator added just below.
    ssize_t n = ::recv(sock, buffer, sizeof buffer - 1, 0);
    if (n <= 0) continue;
    buffer[n] = 0;
    // A substring match, so READY=1 counts even inside a datagram that carries several lines.
    if (std::string(buffer).find("READY=1") != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      return true;
    }
    int status;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  std::string build = buildDir();
  // The process id in the name keeps simultaneous runs from sharing a folder.
  fs::path dir = fs::temp_directory_path() / ("zuri-bench-start-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Logs");
  std::string setup = build + "/../scripts/make-demo-db.sh '" + dir.string() + "' >/dev/null";
  if (std::system(setup.c_str()) != 0) {
    std::fprintf(stderr, "demo database could not be made\n");
    return 1;
  }
  fs::copy_file(build + "/zurivezazoro", dir / "zurivezazoro");

  std::string socketPath = (dir / "notify.sock").string();
  int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("bind");
    return 1;
  }

  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // The clock starts before fork, so fork and exec count toward the measured time.
    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
      ::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
      std::string exe = (dir / "zurivezazoro").string();
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    double ms = 0;
    bool ready = waitReady(sock, child, ms, start);
    ::kill(child, SIGTERM);
    int status;
    ::waitpid(child, &status, 0);
    // One failed run ends the benchmark and leaves the folder in place for its logs.
    if (!ready) {
      std::fprintf(stderr, "run %d: the service did not report running (see %s/Logs)\n", i, dir.c_str());
      return 1;
    }
    times.push_back(ms);
  }
  ::close(sock);
  // Sorted for min, median and max; with 15 runs the median is times[7].
  std::sort(times.begin(), times.end());
  std::printf("start to running (embedded demo database), %d runs\n", runs);
  std::printf("min %.1f ms, median %.1f ms, max %.1f ms (goal: median < 100 ms)\n", times.front(),
              times[times.size() / 2], times.back());
  // Reached only when every run succeeded.
  fs::remove_all(dir);
  return 0;
}
