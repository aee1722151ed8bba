#pragma once
// Reading a service log in tests: its messages without timestamps, in UTF-8.
#include <string>
#include <vector>

namespace testing_support {

// Messages of the log's bytes in file order (newest first): each line's text
// after its timestamp and TAB, converted from Windows-1252 to UTF-8.
std::vector<std::string> logMessagesNewestFirst(const std::string& logBytes);

}  // namespace testing_support
