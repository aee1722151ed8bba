/*
 * Formats text for standard error as lines and tells where standard error goes. splitLines breaks
 * text at CR, LF or CR LF, and linesWith puts a prefix before each piece and LF after it.
 * journalLines uses the numeric priority as that prefix; terminalLines uses none.
 */
#include "platform/StderrLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/UniqueFd.h"

namespace platform {
namespace {

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one break: "a\r\nb" gives "a" and "b", with no empty line between them.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last piece without a break is kept, and an empty text yields one empty line, so the journal
  // still gets an entry; "a\n" gives only "a".
  if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
  return lines;
}

// Each line of the text, after the prefix and ended by '\n'.
std::string linesWith(std::string_view text, const std::string& prefix) {
  std::string out;
  for (std::string_view line : splitLines(text)) {
    out += prefix;
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace

StderrTarget stderrTarget() {
  struct stat st{};
  if (::fstat(STDERR_FILENO, &st) != 0) return StderrTarget::Other;
  if (const char* stream = std::getenv("JOURNAL_STREAM")) {
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 && device == st.st_dev && inode == st.st_ino)
      return StderrTarget::Journal;
  }
  return ::isatty(STDERR_FILENO) ? StderrTarget::Terminal : StderrTarget::Other;
}

std::string journalLines(std::string_view text, LogPriority priority) {
  return linesWith(text, "<" + std::to_string(static_cast<int>(priority)) + ">");
}

std::string terminalLines(std::string_view text) { return linesWith(text, ""); }

void writeToStderr(std::string_view bytes) {
  static_cast<void>(writeAll(STDERR_FILENO, bytes.data(), bytes.size()));
}

}  // namespace platform
