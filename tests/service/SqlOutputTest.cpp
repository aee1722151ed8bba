// The --sql output form: one row is one line, and a value reads back
// unambiguously from its escaped form.
#include <gtest/gtest.h>

#include "service/SqlCommand.h"

namespace {

// The reader's side of the escaping: \t \r \n \\ back to their characters.
std::string unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    char c = field[++i];
    out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

TEST(SqlOutput, EscapedValuesAreOneFieldAndRoundTrip) {
  const std::string values[] = {"",        "plain ção",  "a\tb",     "a\\tb",          "line\r\nbreak",
                                "\\",      "\\\\n",      "ends\\",   "\t\t\r\n\\\\t", std::string("nul\0byte", 8)};
  for (const std::string& value : values) {
    std::string field = escapeField(value);
    EXPECT_EQ(field.find_first_of("\t\r\n"), std::string::npos) << field;
    EXPECT_EQ(unescape(field), value) << field;
  }
  EXPECT_NE(escapeField("a\tb"), escapeField("a\\tb"));
}

}  // namespace
