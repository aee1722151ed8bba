#include "platform/TextLines.h"

#include <cstring>

namespace platform {
namespace {

// True when every line break is CR LF and the content ends with one (or is
// empty): the common case, kept without copying.
bool alreadyNormal(std::string_view s) {
  if (s.empty()) return true;
  if (s.size() < 2 || s[s.size() - 2] != '\r' || s.back() != '\n') return false;
  // One pass, a line at a time (a log read whole is about a megabyte): the
  // line's LF has its CR just before it and no other CR is in the line.
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (!lf || lf == p || lf[-1] != '\r') return false;
    if (std::memchr(p, '\r', lf - 1 - p)) return false;
    p = lf + 1;
  }
  return true;
}

}  // namespace

std::string_view crlfLines(std::string_view content, std::string& storage) {
  if (alreadyNormal(content)) return content;
  storage.clear();
  storage.reserve(content.size() + content.size() / 16 + 2);
  size_t i = 0;
  while (i < content.size()) {
    size_t brk = content.find_first_of("\r\n", i);
    if (brk == std::string_view::npos) {
      storage.append(content.substr(i));
      storage.append("\r\n");  // last line without a break of its own
      break;
    }
    storage.append(content.substr(i, brk - i));
    storage.append("\r\n");
    i = brk + ((content[brk] == '\r' && brk + 1 < content.size() && content[brk + 1] == '\n') ? 2 : 1);
  }
  return storage;
}

}  // namespace platform
