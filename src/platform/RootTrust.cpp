#include "platform/RootTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/AccountNames.h"
#include "platform/ShellQuote.h"

namespace platform {
namespace {

// `stickyGuards`: a sticky folder others may write is safe for the names
// it holds (nobody else may rename or delete them), not for names yet to come.
std::optional<TrustProblem> problemWith(const std::string& path, const struct stat& st, bool stickyGuards = true) {
  const std::string word = shellQuote(path);
  if (st.st_uid != 0)
    return TrustProblem{path, "is owned by " + userLabel(st.st_uid), "chown -h root:root " + word};
  if (S_ISLNK(st.st_mode)) return std::nullopt;  // a link's own bits are always rwx
  const bool sticky = stickyGuards && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
  if ((st.st_mode & S_IWGRP) && st.st_gid != 0 && !sticky)
    return TrustProblem{path, "is writable by its group " + groupLabel(st.st_gid), "chmod g-w " + word};
  if ((st.st_mode & S_IWOTH) && !sticky) return TrustProblem{path, "is writable by every user", "chmod o-w " + word};
  return std::nullopt;
}

// A name that is missing: whoever may make names in the nearest folder that
// exists could make it (and the folders on the way) later. That folder must
// be root's and writable by root alone; a sticky bit does not help here, as
// it guards only the names that exist. The folders above it count as usual.
std::optional<TrustProblem> untrustedMaker(const std::string& missing) {
  std::string probe = missing;
  for (;;) {
    auto slash = probe.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : probe.substr(0, slash);
    char resolved[PATH_MAX];
    if (::realpath(parent.c_str(), resolved) == nullptr) {
      if (errno != ENOENT) return uncheckableEntry(parent, errno);
      if (parent == "/" || parent == ".") return std::nullopt;
      probe = parent;
      continue;
    }
    const std::string folder = resolved;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) return uncheckableEntry(folder, errno);
    if (auto problem = problemWith(folder, st, false)) {
      problem->reason += ", who could make the missing " + missing + " there";
      return problem;
    }
    return untrustedFolderAbove(folder);
  }
}

}  // namespace

TrustProblem uncheckableEntry(const std::string& path, int error) {
  return TrustProblem{path, std::string("cannot be checked: ") + std::strerror(error), "ls -ld " + shellQuote(path)};
}

// A label is for people: without a name (none, or the look-up failed) the
// number says it all.
std::string userLabel(uid_t uid) {
  std::string number = "uid " + std::to_string(uid);
  try {
    if (auto name = userNameOf(uid)) return *name + " (" + number + ")";
  } catch (const std::system_error&) {
  }
  return number;
}

std::string groupLabel(gid_t gid) {
  std::string number = "gid " + std::to_string(gid);
  try {
    if (auto name = groupNameOf(gid)) return *name + " (" + number + ")";
  } catch (const std::system_error&) {
  }
  return number;
}

std::optional<TrustProblem> untrustedEntry(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return uncheckableEntry(path, errno);
  }
  return problemWith(path, st);
}

std::optional<TrustProblem> untrustedFolderAbove(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1) {
    auto slash = folder.find_last_of('/', folder.back() == '/' ? folder.size() - 2 : std::string::npos);
    if (slash == std::string::npos) break;
    folder = slash == 0 ? "/" : folder.substr(0, slash);
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return uncheckableEntry(folder, errno);
    }
    if (auto problem = problemWith(folder, st)) return problem;
  }
  return std::nullopt;
}

std::optional<TrustProblem> untrustedPath(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    // The folder part without links, so that the folders above are the
    // ones the name really lives in.
    std::string folder = current.substr(0, current.find_last_of('/') + 1);
    std::string name = current.substr(folder.size());
    std::string folderName = folder.empty() ? "." : folder;  // named without its last '/'
    if (folderName.size() > 1) folderName.pop_back();
    char resolved[PATH_MAX];
    if (::realpath(folderName.c_str(), resolved) == nullptr) {
      if (errno == ENOENT) return untrustedMaker(current);
      return uncheckableEntry(folderName, errno);
    }
    std::string base = resolved;
    current = (base == "/" ? base : base + "/") + name;
    if (auto problem = untrustedFolderAbove(current)) return problem;
    if (auto problem = untrustedEntry(current)) return problem;
    struct stat st{};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return untrustedMaker(current);
      return uncheckableEntry(current, errno);
    }
    if (!S_ISLNK(st.st_mode)) return std::nullopt;
    std::vector<char> target(static_cast<size_t>(st.st_size) + 2);
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (n < 0) {
      if (errno == ENOENT) return std::nullopt;
      return uncheckableEntry(current, errno);
    }
    std::string next(target.data(), static_cast<size_t>(n));
    current = next.starts_with("/") ? next : base + "/" + next;
  }
  return TrustProblem{path, "is a chain of too many symbolic links", "ls -l " + shellQuote(path)};
}

}  // namespace platform
