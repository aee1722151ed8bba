/*
 * Marks each of the three framework switches found anywhere among the arguments; their order and
 * any repeats do not matter.
 */
#include "platform/servicehost/Switches.h"

#include <string_view>

#include "platform/TextCase.h"

namespace platform::servicehost {
namespace {

// '/' or '-' followed by the name in any letter case.
bool isSwitch(std::string_view arg, std::string_view name) {
  return !arg.empty() && (arg[0] == '/' || arg[0] == '-') && platform::equalsIgnoringAsciiCase(arg.substr(1), name);
}

}  // namespace

Switches parseSwitches(const std::vector<std::string>& args) {
  Switches s;
  for (const auto& arg : args) {
    // An argument sets at most one flag; "--install" is no switch, as only one leading character
    // is stripped.
    if (isSwitch(arg, "INSTALL")) s.install = true;
    else if (isSwitch(arg, "UNINSTALL")) s.uninstall = true;
    else if (isSwitch(arg, "SILENT")) s.silent = true;
  }
  return s;
}

}  // namespace platform::servicehost
