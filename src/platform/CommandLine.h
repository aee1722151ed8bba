#pragma once
// How the operator commands tell a switch from a value on the command line.
#include <string_view>

namespace platform {

// An argument that begins with "--" and holds no blank or line break reads
// as a switch (--blob, --set, a mistyped --bolb): given where a value
// belongs, the value is missing. A statement that begins with an SQL
// comment ("-- note\nselect ...") holds a line break and stays a value.
bool looksLikeSwitch(std::string_view arg);

}  // namespace platform
