/*
 * Checks the Firebird value type's conversion between calendar dates and engine day numbers
 * counted from 17 November 1858, its text forms under the process locale's separators and date
 * order, explicit date patterns, and the errors raised when a value is read as a kind it does not
 * hold.
 */
#include "platform/firebird/Variant.h"

#include <gtest/gtest.h>

#include "platform/RegionalSettings.h"
#include "support/LocaleScope.h"

namespace {

using testing_support::LocaleScope;

TEST(Variant, FirebirdDayNumbersRoundTripAcrossCalendarEdges) {
  EXPECT_EQ(platform::firebird::daysFromDate({1858, 11, 17}), 0);
  EXPECT_EQ(platform::firebird::daysFromDate({1970, 1, 1}), 40587);
  // A leap day in a century year divisible by 400.
  EXPECT_EQ(platform::firebird::daysFromDate({2000, 2, 29}), 51603);
  // The step 997 is a multiple of no month, week or year length, so the samples land on varied
  // days, some before the epoch and some far after it.
  for (int32_t d = -700000; d < 3000000; d += 997) EXPECT_EQ(platform::firebird::daysFromDate(platform::firebird::dateFromDays(d)), d);
  EXPECT_EQ(platform::firebird::dateFromDays(platform::firebird::daysFromDate({2024, 12, 31})), (platform::firebird::Date{2024, 12, 31}));
}

TEST(Variant, TextFormsFollowTheLocale) {
  LocaleScope scope("pt_BR.UTF-8");
  EXPECT_EQ(platform::firebird::Variant().asText(), "");
  EXPECT_EQ(platform::firebird::Variant(-42).asText(), "-42");
  EXPECT_EQ(platform::firebird::Variant(1.5).asText(), "1,5");
  // Mantissa -5 with exponent -2; the leading zero before the comma is supplied.
  EXPECT_EQ(platform::firebird::Variant(platform::firebird::Decimal{-5, -2}).asText(), "-0,05");
  // The mantissa whose magnitude does not fit in int64_t once negated.
  EXPECT_EQ(platform::firebird::Variant(platform::firebird::Decimal{INT64_MIN, -2}).asText(), "-92233720368547758,08");
  // pt_BR puts the day first, so 1 February reads 01/02.
  EXPECT_EQ(platform::firebird::Variant(platform::firebird::Date{2024, 2, 1}).asText(), "01/02/2024");
  // The time's fourth field does not appear in the text, which stops at seconds.
  EXPECT_EQ(platform::firebird::Variant(platform::firebird::TimeStamp{{2024, 2, 1}, {9, 5, 3, 70}}).asText(), "01/02/2024 09:05:03");
  EXPECT_EQ(platform::firebird::Variant("ação").asText(), "ação");
}

TEST(Variant, DotLocaleAndShortDatePatterns) {
  LocaleScope scope("C");
  EXPECT_EQ(platform::firebird::Variant(0.25).asText(), "0.25");
  // Single letters give no leading zero, and yy keeps the year's last two digits.
  EXPECT_EQ(platform::firebird::formatDate({2024, 3, 7}, "M/d/yy"), "3/7/24");
  EXPECT_EQ(platform::firebird::formatDate({2024, 3, 7}, "yyyy-MM-dd"), "2024-03-07");
}

TEST(Variant, WrongKindAccessThrows) {
  EXPECT_THROW(platform::firebird::Variant("x").integer(), std::runtime_error);
  EXPECT_THROW(platform::firebird::Variant().text(), std::runtime_error);
  // A Decimal read as double converts, 150 × 10^-2 giving 1.5, instead of throwing.
  EXPECT_DOUBLE_EQ(platform::firebird::Variant(platform::firebird::Decimal{150, -2}).asDouble(), 1.5);
}

}  // namespace
