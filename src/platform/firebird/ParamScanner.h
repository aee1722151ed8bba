#pragma once
// Turns a statement with named parameters (":name") into the positional form
// the server takes ("?"), keeping the names in order of appearance. Colons
// inside string literals ('...' with '' for a quote, and q'x...x' with any
// delimiter), quoted identifiers ("..." with ""), -- line comments and
// /* block */ comments are left alone. Names compare ignoring ASCII case
// (equalsIgnoringAsciiCase). A name is the run of letters, digits,
// '_' and '$' after the colon; a colon followed by none of these stays a
// colon. Pure function: usable without a database.
#include <string>
#include <string_view>
#include <vector>

namespace platform::firebird {

struct ScannedSql {
  std::string positional;          // the text with every parameter as '?'
  std::vector<std::string> names;  // one entry per '?', in order, as written
};

ScannedSql scanNamedParameters(std::string_view sql);

// The distinct names of the statement's parameters, in order of first
// appearance, each as first written.
std::vector<std::string> distinctParameterNames(std::string_view sql);

}  // namespace platform::firebird
