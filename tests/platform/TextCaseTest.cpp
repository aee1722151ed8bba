/*
 * Checks ASCII-only and full case-insensitive comparison, where only the latter folds accented
 * letters, and blank trimming.
 */
#include <gtest/gtest.h>

#include "platform/TextCase.h"

TEST(TextCase, NamesAndValuesCompareIgnoringCase) {
  EXPECT_TRUE(platform::equalsIgnoringAsciiCase("cbd_DSC", "CBD_dsc"));
  EXPECT_FALSE(platform::equalsIgnoringAsciiCase("a1", "a2"));
  EXPECT_FALSE(platform::equalsIgnoringAsciiCase("a", "ab"));
  EXPECT_FALSE(platform::equalsIgnoringAsciiCase("ção", "ÇÃO"));
  EXPECT_TRUE(platform::equalsIgnoringCase("ção", "ÇÃO"));
  // Neither sign has a case, so folding must not make them equal.
  EXPECT_FALSE(platform::equalsIgnoringCase("×", "÷"));  // not letters
  EXPECT_EQ(platform::trimBlanks(" \t\r\n x y\x01 "), "x y");
}
