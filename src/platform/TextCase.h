#pragma once
// Letter case and blank handling of texts.
#include <string>
#include <string_view>

namespace platform {

// UTF-8 texts equal ignoring letter case: ASCII letters and the Latin-1
// letters with diacritics (À..Þ against à..þ) are folded.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Equal ignoring the case of ASCII letters only (names of parameters and
// columns).
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

std::string upperAscii(std::string_view text);
std::string lowerAscii(std::string_view text);
// Without the blanks and control characters (bytes up to ' ') at both ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace platform
