#pragma once
// Self-update by a staged executable: at the end of the process a small
// script, written beside the executable, waits for the process to be gone,
// moves the staged file onto the executable and deletes itself. It does not
// start the service again.
//
// On Linux the script is "updateAut.sh", run by /bin/sh in a session of its
// own. It keeps the paths' bytes exactly as the file system names them
// (UTF-8 on this system): converting them to Windows-1252 would make them
// name other files. Its own text is ASCII.
#include <sys/types.h>

#include <string>

struct UpdateScript {
  std::string path;  // full path of the script file
  std::string text;  // its bytes
};

// How long the Linux script waits for the ending process before it gives up
// (leaving the staged file where it is).
inline constexpr int kUpdateWaitTenths = 600;  // 60 seconds

// The Linux script: "updateAut.sh" in the executable's folder. It waits
// while process `pid` exists and is not a zombie, polling every 0.1 s, at
// most `waitTenths` tenths of a second; then gives the staged file the
// permission bits `mode`, moves it onto the executable (mv, a rename within
// the folder, which moves a name and follows no link) and deletes itself.
// Given up, it only deletes itself (exit status 1), and the staged file
// stays for the next end of the service. So does a staged name that is not
// a regular file by then (a link, a folder): left in place, with a line in
// the system log, exit status 1. The previous executable is kept as
// "<exe>.old" (a second name made before the move, so that the executable's
// name holds a whole executable at every moment).
UpdateScript linuxUpdateScript(const std::string& exePath, const std::string& newExePath, pid_t pid,
                               unsigned mode, int waitTenths = kUpdateWaitTenths);


// Writes the Linux script for this process (replacing any file of its name)
// and starts it detached, without waiting. An error writing it goes straight
// to the context's service log as "Erro ao tentar atualizar a versão do
// serviço! Erro: " and its text; a failed start is not examined. Only an
// error of that log write itself reaches the caller.
void updateService(const std::string& exePath, const std::string& newExePath);
