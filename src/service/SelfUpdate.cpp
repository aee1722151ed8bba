/*
 * Replaces the running executable with a staged file once this process has ended, through a shell
 * script written beside it and started detached. linuxUpdateScript builds the script's text from
 * the quoted paths, the pid, the executable's permission bits and a wait limit; updateService
 * writes it atomically with mode 0700 and hands it to /bin/sh. An error while building or writing
 * goes to the service log, and then no script is started.
 */
#include "service/SelfUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ShellQuote.h"
#include "service/UGlobal.h"
#include "service/UPrincipal.h"

namespace {

using platform::shellQuote;

constexpr const char* kShell = "/bin/sh";

// Only the permission bits are printed, at most three octal digits: 0100755 gives "755", and eight
// characters hold them with the terminator.
std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", mode & 0777);
  return text;
}

unsigned permissionsOf(const std::string& path) {
  struct stat st{};
  // An executable that cannot be stat'ed gives its replacement 0755.
  if (::stat(path.c_str(), &st) != 0) return 0755;
  return st.st_mode & 0777;
}

// An existing script (or anything else of that name) is replaced, never
// written through.
void replaceFile(const std::string& path, const std::string& text) {
  platform::AtomicWriteOptions options;
  options.mode = 0700;
  options.exactMode = true;
  platform::writeFileAtomically(path, {text}, options);
}

}  // namespace

UpdateScript linuxUpdateScript(const std::string& exePath, const std::string& newExePath, pid_t pid,
                               unsigned mode, int waitTenths) {
  UpdateScript script;
  script.path = platform::folderOf(exePath) + "updateAut.sh";
  // The limit is compared with a counter the script raises by 1 per 0.1 s sleep, or by 10 when
  // sleep refuses a fraction and it sleeps a whole second, so 600 means about 60 seconds either
  // way.
  const std::string limit = std::to_string(waitTenths);
  // In running(), the state is the field after the last ") " of /proc/pid/stat, so a command name
  // holding ") " cannot shift it; an unreadable stat file leaves the state empty, which counts as
  // running while kill -0 succeeds.
  script.text =
      "#!/bin/sh\n"
      "# Moves the staged executable onto the service executable once the\n"
      "# service process has ended, then deletes this script.\n"
      "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n"
      "export PATH\n"
      "exe=" + shellQuote(exePath) + "\n"
      "new=" + shellQuote(newExePath) + "\n"
      "old=" + shellQuote(exePath + ".old") + "\n"
      "oldtmp=" + shellQuote(platform::folderOf(exePath) + "." + platform::fileNameOf(exePath) + ".old.tmp") + "\n"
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
      "# Only a regular file becomes the executable: a link or anything else\n"
      "# staged meanwhile stays where it is.\n"
      "if [ -L \"$new\" ] || [ ! -f \"$new\" ]; then\n"
      "  logger -t " + std::string(kServiceName) + " -- \"$self: $new is not a regular file; left in place\" 2>/dev/null\n"
      "  rm -f -- \"$self\"\n"
      "  exit 1\n"
      "fi\n"
      "chmod " + octal(mode) + " -- \"$new\"\n"
      "# The executable stays whole under its name at every moment: the\n"
      "# previous one is kept as .old through a second name, then the new one\n"
      "# is renamed over it.\n"
      "rm -f -- \"$oldtmp\"\n"
      "ln -- \"$exe\" \"$oldtmp\" && mv -f -T -- \"$oldtmp\" \"$old\"\n"
      "mv -f -T -- \"$new\" \"$exe\"\n"
      "rm -f -- \"$self\"\n";
  return script;
}

void updateService(const std::string& exePath, const std::string& newExePath) {
  UpdateScript script;
  try {
    // The script waits for this very process, and the new file gets the permission bits the
    // current executable has now.
    script = linuxUpdateScript(exePath, newExePath, ::getpid(), permissionsOf(exePath));
    replaceFile(script.path, script.text);
  } catch (const std::exception& e) {
    if (global && global->log)
      global->log->write(std::string("Erro ao tentar atualizar a versão do serviço! Erro: ") + e.what());
    return;
  }
  // Reached only after the script was written; whether the start succeeds is not checked.
  platform::startDetached({kShell, script.path});
}
