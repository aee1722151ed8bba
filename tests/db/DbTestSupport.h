#pragma once
// Shared pieces of the database-layer tests: counting of log entries (the
// application context comes from support/ContextFixture.h).
#include <string>

#include "platform/TextLines.h"
#include "support/ContextFixture.h"
#include "support/LogMessages.h"  // occurrences

namespace testing_support {

// Line breaks of a message as they stand in a log once normalised.
inline std::string normalized(const std::string& text) {
  std::string storage;
  return std::string(platform::crlfLines(text, storage));
}

// Number of log entries whose message is exactly `message`.
inline int entries(const std::string& log, const std::string& message) {
  return occurrences(log, "\t" + normalized(message));
}

// The text that stands in the log for a message beginning with `prefix`.
inline std::string entryNeedle(const std::string& prefix) {
  std::string needle = "\t" + normalized(prefix);
  if (!prefix.empty() && prefix.back() != '\n' && prefix.back() != '\r') needle.resize(needle.size() - 2);
  return needle;
}

// Position of the newest entry whose message starts with `prefix` (npos if none).
inline size_t entryAt(const std::string& log, const std::string& prefix) { return log.find(entryNeedle(prefix)); }

// Number of log entries whose message starts with `prefix`.
inline int entriesStartingWith(const std::string& log, const std::string& prefix) {
  return occurrences(log, entryNeedle(prefix));
}

}  // namespace testing_support
