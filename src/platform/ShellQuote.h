#pragma once
// A text as one word for /bin/sh.
#include <string>

namespace platform {

// In single quotes, each quote written as '\''.
std::string shellQuote(const std::string& text);

}  // namespace platform
