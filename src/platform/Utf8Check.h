#pragma once
// Strict UTF-8 validation: what systemd and the support library's UTF-16
// texts require of a path.
#include <string_view>

namespace platform {

// True for well-formed UTF-8 only: no stray continuation bytes, no overlong
// forms, no UTF-16 surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace platform
