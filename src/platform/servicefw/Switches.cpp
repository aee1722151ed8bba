/*
 * Recognizes the INSTALL, UNINSTALL and SILENT switches, each led by '/' or '-' and compared
 * case-insensitively in ASCII; other arguments are ignored.
 */
#include "platform/servicefw/Switches.h"

namespace servicefw {
namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool isSwitch(const std::string& arg, const std::string& name) {
  // The length test also rejects an empty argument before arg[0] is read; "--install" has nine
  // characters against INSTALL's seven plus one, so it is not a switch.
  if (arg.size() != name.size() + 1 || (arg[0] != '/' && arg[0] != '-')) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (upperAscii(arg[i + 1]) != upperAscii(name[i])) return false;
  return true;
}

Switches parseSwitches(const std::vector<std::string>& args) {
  Switches s;
  for (const auto& arg : args) {
    if (isSwitch(arg, "INSTALL")) s.install = true;
    else if (isSwitch(arg, "UNINSTALL")) s.uninstall = true;
    else if (isSwitch(arg, "SILENT")) s.silent = true;
  }
  return s;
}

}  // namespace servicefw
