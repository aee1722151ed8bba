/*
 * Checks isFloat against a table of texts, each paired with a decimal separator and whether
 * isFloat must accept it. The cases cover signs, exponents, a lone or trailing separator, the
 * other separator, thousands grouping, letters, inner blanks, and empty or blank text. Spaces
 * around a number pass, but a leading tab does not.
 */
#include <gtest/gtest.h>

#include "db/NumberText.h"

namespace {

struct Case {
  const char* text;
  char separator;
  bool number;
};

class IsFloatCases : public ::testing::TestWithParam<Case> {};

// The message names both the text and the separator, so a failing row can be found in the table.
TEST_P(IsFloatCases, AcceptsWhatTheLocaleConversionAccepts) {
  const Case& c = GetParam();
  EXPECT_EQ(isFloat(c.text, c.separator), c.number) << '"' << c.text << "\" with '" << c.separator << "'";
}

INSTANTIATE_TEST_SUITE_P(Texts, IsFloatCases,
                         ::testing::Values(Case{"123", '.', true}, Case{"  -1.5e3 ", '.', true},
                                           Case{"+.5", '.', true}, Case{"5.", '.', true},
                                           Case{"1,5", ',', true}, Case{"1.5", ',', false},
                                           Case{"1,5", '.', false}, Case{"1.000,5", ',', false},
                                           Case{"", '.', false}, Case{"   ", '.', false}, Case{".", '.', false},
                                           Case{"1e", '.', false}, Case{"e5", '.', false},
                                           Case{"12a", '.', false}, Case{"CBD_DSC", '.', false},
                                           Case{"1 2", '.', false}, Case{"\t1", '.', false}));

}  // namespace
