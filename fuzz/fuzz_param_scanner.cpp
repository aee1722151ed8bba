// Fuzz target: the named-parameter scanner. Besides not crashing, its
// output must be stable: scanning the positional text again finds no name
// and changes nothing, every name is a non-empty run of name characters,
// and the text only ever shrinks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/firebird/ParamScanner.h"

namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view sql(reinterpret_cast<const char*>(data), size);
  platform::firebird::ScannedSql out = platform::firebird::scanNamedParameters(sql);
  if (out.positional.size() > sql.size()) std::abort();
  for (const std::string& name : out.names) {
    if (name.empty()) std::abort();
    for (char c : name)
      if (!isNameChar(c)) std::abort();
  }
  platform::firebird::ScannedSql again = platform::firebird::scanNamedParameters(out.positional);
  if (!again.names.empty() || again.positional != out.positional) std::abort();
  return 0;
}
