#pragma once
// Reading a service log in tests: its messages without timestamps, in UTF-8,
// and counting what stands in it.
#include <string>
#include <vector>

namespace testing_support {

// Messages of the log's bytes in file order (newest first): each line's text
// after its timestamp and TAB, converted from Windows-1252 to UTF-8.
std::vector<std::string> logMessagesNewestFirst(const std::string& logBytes);

// How many times `needle` occurs in `text`, without overlaps.
inline int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t pos = 0; (pos = text.find(needle, pos)) != std::string::npos; pos += needle.size()) ++n;
  return n;
}

}  // namespace testing_support
