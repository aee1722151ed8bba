#include "service/RootFooting.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/RootTrust.h"

namespace fs = std::filesystem;

namespace {

// An entry of the engine folder that cannot be read is refused: what it
// holds is not known. Only one that is gone (taken away during the walk) is
// nothing.
platform::TrustProblem cannotCheck(const fs::path& entry, const std::error_code& error) {
  return platform::uncheckableEntry(entry.string(), error.value());
}

// Every entry below `folder` (a real folder: links are checked by
// untrustedPath, not walked into); at the top, the lock folder is skipped.
std::optional<platform::TrustProblem> untrustedEntriesBelow(const fs::path& folder, bool top) {
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
  for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
    const fs::path& entry = entries->path();
    if (top && entry.filename() == "lock") continue;
    if (auto problem = platform::untrustedPath(entry.string())) return problem;
    std::error_code kindError;
    const fs::file_type kind = entries->symlink_status(kindError).type();
    if (kindError && kindError != std::errc::no_such_file_or_directory) return cannotCheck(entry, kindError);
    if (kind != fs::file_type::directory) continue;
    if (auto problem = untrustedEntriesBelow(entry, false)) return problem;
  }
  if (ec) return cannotCheck(folder, ec);
  return std::nullopt;
}

// The engine folder and what lies in it, links followed to their targets,
// except the lock folder at its top, which is the service's to write.
std::optional<platform::TrustProblem> untrustedEngineFolder(const std::string& folder) {
  if (auto problem = platform::untrustedPath(folder)) return problem;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
  if (ec) return cannotCheck(folder, ec);
  if (status.type() != fs::file_type::directory) return std::nullopt;
  return untrustedEntriesBelow(folder, true);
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
