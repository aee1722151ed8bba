/*
 * Checks encodeQuotedPrintable against a table of inputs and expected encodings, one parameterized
 * test per row. The label of each Case names the test and its printed parameter.
 */
#include "platform/http/QuotedPrintable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Case {
  const char* what;
  std::string in;
  std::string out;
};

void PrintTo(const Case& c, std::ostream* os) {
  // gtest prints the parameter through this, so a failure shows the label with spaces as
  // underscores, "soft break" as soft_break.
  for (const char* p = c.what; *p; ++p) *os << (*p == ' ' ? '_' : *p);
}

class QuotedPrintable : public ::testing::TestWithParam<Case> {};

TEST_P(QuotedPrintable, EncodesPerRfc2045) { EXPECT_EQ(platform::http::encodeQuotedPrintable(GetParam().in), GetParam().out); }

// 74 and 75 'a's sit at the line-length edge: 75 a's plus "b" becomes 75 a's, "=\r\n", "b"; 74 a's
// plus "=" breaks before "=3D" rather than inside it.
const std::string kA74(74, 'a');
const std::string kA75(75, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedPrintable,
    ::testing::Values(Case{"empty", "", ""}, Case{"printable", "*Korvato*", "*Korvato*"},
                      Case{"equals", "a=b", "a=3Db"}, Case{"utf8", "a\xC3\xA9", "a=C3=A9"},
                      Case{"ansi", "\xE9", "=E9"}, Case{"controls", std::string("\0\x7F\x01", 3), "=00=7F=01"},
                      Case{"hard break kept", "linha 1\r\nlinha 2", "linha 1\r\nlinha 2"},
                      Case{"lone breaks", "a\nb\rc", "a=0Ab=0Dc"},
                      Case{"inner blanks", "a b\tc", "a b\tc"},
                      Case{"blank at end", "fim ", "fim=20"}, Case{"tab at end", "fim\t", "fim=09"},
                      Case{"blank before break", "fim \r\nx", "fim=20\r\nx"},
                      Case{"soft break", kA75 + "b", kA75 + "=\r\nb"},
                      Case{"escape not split", kA74 + "=", kA74 + "=\r\n=3D"},
                      Case{"line restarts after break", kA75 + "\r\n" + kA75, kA75 + "\r\n" + kA75}),
    [](const auto& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores; the cast keeps isalnum defined
      // for bytes above 0x7F.
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
