// TLS libraries that the provisioning places beside the executable are the
// ones the next start loads (the executable's run path is its own folder),
// one copy of each: libcurl uses them too.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "e2e/DemoDatabase.h"
#include "e2e/RunningService.h"
#include "e2e/ServiceFolder.h"
#include "support/TestServer.h"

using namespace e2e;

namespace {

const std::vector<std::string> kLibraries = {"libcrypto.so.3", "libssl.so.3"};

// The folder the system's loader takes libcrypto.so.3 from.
std::string systemLibraryFolder() {
  std::unique_ptr<void, int (*)(void*)> handle(::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL), ::dlclose);
  if (!handle) return "";
  char origin[PATH_MAX] = {};
  if (::dlinfo(handle.get(), RTLD_DI_ORIGIN, origin) != 0) return "";
  return std::filesystem::canonical(origin).string() + "/";  // as /proc/PID/maps names it
}

// The files a process maps whose name ends in `name`.
std::vector<std::string> mappedFiles(pid_t pid, const std::string& name) {
  std::vector<std::string> files;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string file = line.substr(slash);
    if (file.size() >= name.size() && file.compare(file.size() - name.size(), name.size(), name) == 0 &&
        std::find(files.begin(), files.end(), file) == files.end())
      files.push_back(file);
  }
  return files;
}

// Starts the service, waits until it reports running and answers where
// each TLS library is mapped from; stops it again.
std::map<std::string, std::vector<std::string>> librariesOfAStart(RunningService& service) {
  const ServiceFolder& folder = service.folder;
  std::filesystem::remove(folder.path("Logs/zurivezazoro.txt"));  // the log of this start alone
  bool running = service.start();
  auto messages = folder.logMessages();
  EXPECT_TRUE(running) << folder.err();
  EXPECT_EQ(messages.empty() ? std::string() : messages.front(), kDatabaseOk);
  std::map<std::string, std::vector<std::string>> mapped;
  for (const auto& library : kLibraries) mapped[library] = mappedFiles(service.process->pid(), "/" + library);
  service.process->signal(SIGTERM);
  EXPECT_EQ(service.process->waitExit(kTimeout), 0);
  return mapped;
}

TEST(ProvisionedLibraries, NextStartMapsTheCopiesBesideTheExecutable) {
  const std::string system = systemLibraryFolder();
  ASSERT_FALSE(system.empty()) << "libcrypto.so.3 not found by the loader";
  RunningService service;
  const ServiceFolder& folder = service.folder;
  ASSERT_TRUE(provideStartableConfiguration(folder));

  // Before: the system's libraries.
  for (const auto& [library, files] : librariesOfAStart(service))
    EXPECT_EQ(files, std::vector<std::string>{system + library});

  // A post whose TLS handshake fails runs the provisioning, with the
  // system's library folder as the install folder: real copies beside the
  // executable.
  testing_support::ServerOptions options;
  options.failHandshake = true;
  testing_support::TestServer server(options);
  RunResult post = folder.run({"--post", "https://127.0.0.1:" + std::to_string(server.port()) + "/form"},
                              {{"ZURIVEZAZORO_INSTALL_DIRS", system},
                               {"ZURIVEZAZORO_UPDATE_URL", ""},
                               {"ZURIVEZAZORO_LIBRARY_DIR", ""}});
  EXPECT_EQ(post.out, "") << "the handshake cannot succeed";
  for (const auto& library : kLibraries)
    ASSERT_EQ(testing_support::readBytes(folder.path(library)), testing_support::readBytes(system + library)) << library;

  // The next start maps the copies, and only them.
  for (const auto& [library, files] : librariesOfAStart(service))
    EXPECT_EQ(files, std::vector<std::string>{std::filesystem::canonical(folder.path(library)).string()});

  // Back to the system's libraries: delete the copies.
  for (const auto& library : kLibraries) std::filesystem::remove(folder.path(library));
  for (const auto& [library, files] : librariesOfAStart(service))
    EXPECT_EQ(files, std::vector<std::string>{system + library});
}

}  // namespace
