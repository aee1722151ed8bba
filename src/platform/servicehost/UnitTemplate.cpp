#include "platform/servicehost/UnitTemplate.h"

#include <stdexcept>

namespace platform::servicehost {
namespace {

bool isNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Length of the placeholder name after the '@' at `at`, when a closing '@'
// follows it; 0 when this '@' is text (as in "SystemCallFilter=@system-service").
size_t placeholderNameLength(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && isNameCharacter(text[end])) ++end;
  return end > at + 1 && end < text.size() && text[end] == '@' ? end - at - 1 : 0;
}

}  // namespace

std::string fillUnitTemplate(std::string_view unitTemplate, const std::map<std::string, std::string>& values) {
  std::string out;
  for (size_t pos = 0; pos < unitTemplate.size();) {
    size_t length = unitTemplate[pos] == '@' ? placeholderNameLength(unitTemplate, pos) : 0;
    if (length == 0) {
      out += unitTemplate[pos++];
      continue;
    }
    std::string name(unitTemplate.substr(pos + 1, length));
    auto value = values.find(name);
    if (value == values.end()) throw std::logic_error("the unit template's placeholder @" + name + "@ has no value");
    out += value->second;
    pos += length + 2;
  }
  return out;
}

}  // namespace platform::servicehost
