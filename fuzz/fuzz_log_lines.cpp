// Checks the line splitting of the logs against a plain reference on arbitrary
// bytes: same lines, every line ended by CR LF, no other CR or LF left.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/TextLines.h"

namespace {

std::vector<std::string> referenceLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string current;
  bool open = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      open = false;
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      current += c;
      open = true;
    }
  }
  if (open) lines.push_back(current);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string storage;
  std::string_view out = platform::crlfLines(input, storage);
  std::string expected;
  for (const auto& line : referenceLines(input)) expected += line + "\r\n";
  if (out != expected) std::abort();
  return 0;
}
