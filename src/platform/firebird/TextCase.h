#pragma once
// Comparison of UTF-8 texts ignoring letter case: ASCII letters and the
// Latin-1 letters with diacritics (À..Þ against à..þ) are folded.
#include <string_view>

namespace fb {

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace fb
