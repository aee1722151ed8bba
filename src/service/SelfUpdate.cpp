#include "service/SelfUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>

#include "platform/Ansi.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"
#include "service/UGlobal.h"

namespace {

constexpr const char* kShell = "/bin/sh";

std::string quoted(const std::string& path) { return "\"" + platform::utf8ToAnsi(path) + "\""; }

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", mode & 0777);
  return text;
}

unsigned permissionsOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0755;
  return st.st_mode & 0777;
}

// Writes the file under a temporary name and renames it over the target:
// an existing script (or anything else of that name) is replaced, never
// written through.
void replaceFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  platform::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700));
  if (!fd) throw std::system_error(errno, std::generic_category(), path);
  int err = 0;
  if (!platform::writeAll(fd.get(), text.data(), text.size())) err = errno;
  if (err == 0) {
    try {
      fd.closeOrThrow(tmp);
    } catch (const std::system_error& e) {
      err = e.code().value();
    }
  }
  if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    fd.reset();
    ::unlink(tmp.c_str());
    throw std::system_error(err, std::generic_category(), path);
  }
}

}  // namespace

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

UpdateScript windowsUpdateBatch(const std::string& exePath, const std::string& newExePath) {
  auto cut = exePath.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string() : exePath.substr(0, cut + 1);
  UpdateScript batch;
  batch.path = folder + "updateAut.bat";
  const std::string crlf = "\r\n";
  batch.text = ":label1" + crlf +
               "@echo off" + crlf +
               "del " + quoted(exePath) + crlf +
               "if Exist " + quoted(exePath) + " goto Label1" + crlf +
               "Move " + quoted(newExePath) + " " + quoted(exePath) + crlf +
               "del " + quoted(batch.path) + crlf;
  return batch;
}

UpdateScript linuxUpdateScript(const std::string& exePath, const std::string& newExePath, pid_t pid,
                               unsigned mode, int waitTenths) {
  UpdateScript script;
  script.path = platform::folderOf(exePath) + "updateAut.sh";
  const std::string limit = std::to_string(waitTenths);
  script.text =
      "#!/bin/sh\n"
      "# Moves the staged executable onto the service executable once the\n"
      "# service process has ended, then deletes this script.\n"
      "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n"
      "export PATH\n"
      "exe=" + shellQuote(exePath) + "\n"
      "new=" + shellQuote(newExePath) + "\n"
      "self=" + shellQuote(script.path) + "\n"
      "pid=" + std::to_string(pid) + "\n"
      "\n"
      "# The process counts as ended once it is gone or a zombie.\n"
      "running() {\n"
      "  kill -0 \"$pid\" 2>/dev/null || return 1\n"
      "  state=\n"
      "  if read -r stat 2>/dev/null <\"/proc/$pid/stat\"; then\n"
      "    state=${stat##*\\) }\n"
      "    state=${state%% *}\n"
      "  fi\n"
      "  [ \"$state\" != Z ]\n"
      "}\n"
      "\n"
      "waited=0\n"
      "while running; do\n"
      "  if [ \"$waited\" -ge " + limit + " ]; then\n"
      "    rm -f -- \"$self\"\n"
      "    exit 1\n"
      "  fi\n"
      "  if sleep 0.1 2>/dev/null; then waited=$((waited + 1)); else sleep 1; waited=$((waited + 10)); fi\n"
      "done\n"
      "chmod " + octal(mode) + " -- \"$new\"\n"
      "mv -f -- \"$new\" \"$exe\"\n"
      "rm -f -- \"$self\"\n";
  return script;
}

void updateService(const std::string& exePath, const std::string& newExePath) {
  UpdateScript script;
  try {
    script = linuxUpdateScript(exePath, newExePath, ::getpid(), permissionsOf(exePath));
    replaceFile(script.path, script.text);
  } catch (const std::exception& e) {
    if (global && global->log)
      global->log->write(std::string("Erro ao tentar atualizar a versão do serviço! Erro: ") + e.what());
    return;
  }
  platform::startDetached({kShell, script.path});
}
