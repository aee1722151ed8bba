#pragma once
// Fills the unit file template (packaging/service.unit.in), whose
// placeholders are written @NAME@ (capitals, digits, '_'); any other '@' is
// text, as in the system-call filter's "@system-service". The same template makes the packaged unit
// (through CMake's configure_file), so both units stay one text.
#include <map>
#include <string>
#include <string_view>

namespace platform::servicehost {

// Replaces every @NAME@ by its value, in one pass (a value is never scanned
// again). Throws std::logic_error for a placeholder without a value.
std::string fillUnitTemplate(std::string_view unitTemplate, const std::map<std::string, std::string>& values);

}  // namespace platform::servicehost
