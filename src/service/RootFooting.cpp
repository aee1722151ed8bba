#include "service/RootFooting.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/RootTrust.h"

namespace fs = std::filesystem;

namespace {

// The engine folder and what lies in it, links followed to their targets,
// except the lock folder at its top, which is the service's to write.
std::optional<platform::TrustProblem> untrustedEngineFolder(const std::string& folder) {
  if (auto problem = platform::untrustedPath(folder)) return problem;
  std::error_code ec;
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return std::nullopt;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::none, ec);
  for (; !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
    const fs::path& entry = walk->path();
    if (walk.depth() == 0 && entry.filename() == "lock") {
      walk.disable_recursion_pending();
      continue;
    }
    if (auto problem = platform::untrustedPath(entry.string())) return problem;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> rootFootingRefusal(const std::string& exePath) {
  const std::string folder = platform::folderOf(exePath);
  std::optional<platform::TrustProblem> problem = platform::untrustedPath(exePath);
  if (!problem) problem = untrustedEngineFolder(folder + "firebird");
  if (!problem) problem = platform::untrustedPath(folder + "config.xml");
  if (!problem) return std::nullopt;
  return "Refused to run as root: " + problem->path + " " + problem->reason +
         ". A root process takes code and configuration only from files that root alone can change. Fix: " +
         problem->fix + " (and check what is there), or run the command as the service's user (runuser -u USER -- " +
         exePath + " ...).";
}
