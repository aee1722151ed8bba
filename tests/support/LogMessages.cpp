/*
 * Splits log bytes at CR LF into messages, dropping each line's text up to its first TAB and
 * converting the rest from Windows-1252.
 */
#include "support/LogMessages.h"

#include "platform/Windows1252.h"

namespace testing_support {

std::vector<std::string> logMessagesNewestFirst(const std::string& bytes) {
  std::vector<std::string> messages;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();  // last line without its CR LF
    std::string line = bytes.substr(pos, end - pos);
    auto tab = line.find('\t');
    messages.push_back(platform::windows1252ToUtf8(tab == std::string::npos ? line : line.substr(tab + 1)));
    // Steps over the CR LF. After a last line without one, pos lands past the end and the loop
    // stops.
    pos = end + 2;
  }
  return messages;
}

}  // namespace testing_support
