#include "platform/firebird/ParamScanner.h"

#include "platform/TextCase.h"

namespace platform::firebird {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Index just past a literal or identifier quoted by `quote`, where a doubled
// quote stands for one; the end of the text when it is not closed.
size_t skipQuoted(std::string_view s, size_t i, char quote) {
  for (++i; i < s.size(); ++i) {
    if (s[i] != quote) continue;
    if (i + 1 < s.size() && s[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

// q'<d>...<d>' literal starting at i (the 'q'); the closing delimiter is the
// partner of an opening bracket, otherwise the same character.
size_t skipQLiteral(std::string_view s, size_t i) {
  char open = s[i + 2];
  char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
  for (size_t j = i + 3; j + 1 < s.size(); ++j)
    if (s[j] == close && s[j + 1] == '\'') return j + 2;
  return s.size();
}

}  // namespace

ScannedSql scanNamedParameters(std::string_view s) {
  ScannedSql out;
  out.positional.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    size_t end = i + 1;
    if (c == '\'' || c == '"') {
      end = skipQuoted(s, i, c);
    } else if ((c == 'q' || c == 'Q') && i + 2 < s.size() && s[i + 1] == '\'' && (i == 0 || !isNameChar(s[i - 1]))) {
      end = skipQLiteral(s, i);
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      end = s.find('\n', i);
      end = end == std::string_view::npos ? s.size() : end;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      end = s.find("*/", i + 2);
      end = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == ':' && i + 1 < s.size() && isNameChar(s[i + 1])) {
      end = i + 1;
      while (end < s.size() && isNameChar(s[end])) ++end;
      out.names.emplace_back(s.substr(i + 1, end - i - 1));
      out.positional += '?';
      i = end;
      continue;
    }
    out.positional.append(s.substr(i, end - i));
    i = end;
  }
  return out;
}

std::vector<std::string> distinctParameterNames(std::string_view sql) {
  std::vector<std::string> names;
  for (std::string& name : scanNamedParameters(sql).names) {
    bool seen = false;
    for (const std::string& known : names) seen = seen || platform::equalsIgnoringAsciiCase(known, name);
    if (!seen) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace platform::firebird
