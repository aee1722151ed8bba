#pragma once
// Text split into lines at CR LF, lone CR and lone LF, every line ended by
// CR LF (the form of the logs and of statement texts).
#include <string>
#include <string_view>

namespace platform {

// The lines of `content`, each followed by CR LF; a last line without a
// break of its own gets one, and an empty text stays empty. Content already
// in that form comes back as a view of itself (no copy); otherwise the view
// is of `storage`.
std::string_view crlfLines(std::string_view content, std::string& storage);

}  // namespace platform
