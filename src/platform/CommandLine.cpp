/*
 * A switch begins with "--" and holds no blank or line break.
 */
#include "platform/CommandLine.h"

namespace platform {

bool looksLikeSwitch(std::string_view arg) {
  return arg.starts_with("--") && arg.find_first_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace platform
