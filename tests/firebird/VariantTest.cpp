#include "platform/firebird/Variant.h"

#include <gtest/gtest.h>

#include "platform/RegionalSettings.h"
#include "support/LocaleScope.h"

namespace {

using testing_support::LocaleScope;

TEST(Variant, FirebirdDayNumbersRoundTripAcrossCalendarEdges) {
  EXPECT_EQ(fb::daysFromDate({1858, 11, 17}), 0);
  EXPECT_EQ(fb::daysFromDate({1970, 1, 1}), 40587);
  EXPECT_EQ(fb::daysFromDate({2000, 2, 29}), 51603);
  for (int32_t d = -700000; d < 3000000; d += 997) EXPECT_EQ(fb::daysFromDate(fb::dateFromDays(d)), d);
  EXPECT_EQ(fb::dateFromDays(fb::daysFromDate({2024, 12, 31})), (fb::Date{2024, 12, 31}));
}

TEST(Variant, TextFormsFollowTheLocale) {
  LocaleScope scope("pt_BR.UTF-8");
  EXPECT_EQ(fb::Variant().asText(), "");
  EXPECT_EQ(fb::Variant(-42).asText(), "-42");
  EXPECT_EQ(fb::Variant(1.5).asText(), "1,5");
  EXPECT_EQ(fb::Variant(fb::Decimal{-5, -2}).asText(), "-0,05");
  EXPECT_EQ(fb::Variant(fb::Decimal{INT64_MIN, -2}).asText(), "-92233720368547758,08");
  EXPECT_EQ(fb::Variant(fb::Date{2024, 2, 1}).asText(), "01/02/2024");
  EXPECT_EQ(fb::Variant(fb::TimeStamp{{2024, 2, 1}, {9, 5, 3, 70}}).asText(), "01/02/2024 09:05:03");
  EXPECT_EQ(fb::Variant("ação").asText(), "ação");
}

TEST(Variant, DotLocaleAndShortDatePatterns) {
  LocaleScope scope("C");
  EXPECT_EQ(fb::Variant(0.25).asText(), "0.25");
  EXPECT_EQ(fb::formatDate({2024, 3, 7}, "M/d/yy"), "3/7/24");
  EXPECT_EQ(fb::formatDate({2024, 3, 7}, "yyyy-MM-dd"), "2024-03-07");
}

TEST(Variant, WrongKindAccessThrows) {
  EXPECT_THROW(fb::Variant("x").integer(), std::runtime_error);
  EXPECT_THROW(fb::Variant().text(), std::runtime_error);
  EXPECT_DOUBLE_EQ(fb::Variant(fb::Decimal{150, -2}).asDouble(), 1.5);
}

}  // namespace
