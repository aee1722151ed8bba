/*
 * Wraps text in single quotes, closing and reopening around each embedded quote.
 */
#include "platform/ShellQuote.h"

namespace platform {

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace platform
