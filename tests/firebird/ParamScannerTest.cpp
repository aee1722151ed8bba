/*
 * Checks the scanner that turns SQL with :name parameters into positional SQL. scanNamedParameters
 * replaces each :name found outside quotes and comments with ?, leaving the rest of the text byte
 * for byte, and lists the names in order with repeats kept. distinctParameterNames gives each name
 * once, in first-written spelling, treating names that differ only in case as one.
 */
#include "platform/firebird/ParamScanner.h"

#include <gtest/gtest.h>

namespace {

// The input SQL, the expected rewritten text, and the expected names in order of appearance.
struct Case {
  const char* sql;
  const char* positional;
  std::vector<std::string> names;
};

class ParamScannerCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParamScannerCases, ConvertsNamesAndLeavesQuotedTextAlone) {
  const Case& c = GetParam();
  platform::firebird::ScannedSql out = platform::firebird::scanNamedParameters(c.sql);
  EXPECT_EQ(out.positional, c.positional);
  EXPECT_EQ(out.names, c.names);
}

// The cases cover doubled quotes inside quoted text, line and block comments (an unclosed one runs
// to the end), q'...' literals with their own delimiters, a colon right after an identifier (a:b
// becomes a?), names starting with $, a colon followed by a space or a second colon left alone,
// and an unterminated quote that stops all scanning.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParamScannerCases,
    ::testing::Values(
        Case{"select * from t where a = :a and b=:b_2", "select * from t where a = ? and b=?", {"a", "b_2"}},
        Case{"x between :d1 and :d1", "x between ? and ?", {"d1", "d1"}},
        Case{"select ':no' from t where a = :yes", "select ':no' from t where a = ?", {"yes"}},
        Case{"select 'it''s :no' || :p", "select 'it''s :no' || ?", {"p"}},
        Case{"select \"a:b\"\":c\" from t", "select \"a:b\"\":c\" from t", {}},
        Case{"select 1 -- :no\n, :p", "select 1 -- :no\n, ?", {"p"}},
        Case{"select /* :no */ :p /* :x", "select /* :no */ ? /* :x", {"p"}},
        Case{"select q'{:no}' , Q'!x:y!', :p", "select q'{:no}' , Q'!x:y!', ?", {"p"}},
        Case{"select a:b, :$x, : y, ::", "select a?, ?, : y, ::", {"b", "$x"}},
        Case{"select 'unterminated :x", "select 'unterminated :x", {}},
        Case{"", "", {}}));

// Each name once, in order of first appearance and as first written: a
// name used again in other letter case is the same parameter.
TEST(DistinctParameterNames, EachNameOnceAsFirstWritten) {
  EXPECT_EQ(platform::firebird::distinctParameterNames("select :B, :a from t where x = :b and y = :A and z = ':c' and w = :c"),
            (std::vector<std::string>{"B", "a", "c"}));
  EXPECT_TRUE(platform::firebird::distinctParameterNames("select 1 from rdb$database").empty());
}

}  // namespace
