/*
 * Replaces each @name@ in a unit template with its value from the map and copies the text between
 * placeholders unchanged.
 */
#include "platform/servicefw/UnitTemplate.h"

#include <stdexcept>

namespace servicefw {

std::string fillUnitTemplate(std::string_view unitTemplate, const std::map<std::string, std::string>& values) {
  std::string out;
  size_t pos = 0;
  while (pos < unitTemplate.size()) {
    size_t open = unitTemplate.find('@', pos);
    size_t close = open == std::string_view::npos ? open : unitTemplate.find('@', open + 1);
    // A '@' with no closing partner, together with everything after it, is copied as it stands.
    if (close == std::string_view::npos) {
      out += unitTemplate.substr(pos);
      break;
    }
    std::string name(unitTemplate.substr(open + 1, close - open - 1));
    auto value = values.find(name);
    // A placeholder missing from the map throws; for example "User=@USER@" with USER mapped to
    // "svc" gives "User=svc".
    if (value == values.end()) throw std::logic_error("the unit template's placeholder @" + name + "@ has no value");
    out += unitTemplate.substr(pos, open - pos);
    out += value->second;
    pos = close + 1;
  }
  return out;
}

}  // namespace servicefw
