#pragma once
// A field or parameter value: null, integer, floating point, exact numeric
// (NUMERIC/DECIMAL with its scale), text (UTF-8 or raw bytes), date, time or
// timestamp. Values are copied as variants between query fields, dataset
// fields and statement parameters.
#include <compare>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace platform::firebird {

struct Date {
  int year = 1858, month = 11, day = 17;
  auto operator<=>(const Date&) const = default;
};

struct Time {
  int hour = 0, minute = 0, second = 0;
  int fraction = 0;  // ten-thousandths of a second, as Firebird keeps them
  auto operator<=>(const Time&) const = default;
};

struct TimeStamp {
  Date date;
  Time time;
  auto operator<=>(const TimeStamp&) const = default;
};

// An exact number: value * 10^scale, scale <= 0 (scale -2: 12345 is 123.45).
struct Decimal {
  int64_t value = 0;
  int scale = 0;
  bool operator==(const Decimal&) const = default;
};

// Days since 17 November 1858 (Firebird's date numbering) and back.
int32_t daysFromDate(const Date& date);
Date dateFromDays(int32_t days);
// Ten-thousandths of a second since midnight (Firebird's time) and back.
uint32_t timeUnits(const Time& time);
Time timeFromUnits(uint32_t units);

class Variant {
 public:
  enum class Kind { Null, Integer, Float, Decimal, Text, Date, Time, TimeStamp };

  Variant() = default;
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Variant(T v) : v_(static_cast<int64_t>(v)) {}
  Variant(bool v) : v_(static_cast<int64_t>(v ? 1 : 0)) {}
  Variant(double v) : v_(v) {}
  Variant(platform::firebird::Decimal v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(const char* v) : v_(std::string(v)) {}
  Variant(platform::firebird::Date v) : v_(v) {}
  Variant(platform::firebird::Time v) : v_(v) {}
  Variant(platform::firebird::TimeStamp v) : v_(v) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return v_.index() == 0; }

  // Direct access; throws platform::firebird::Error when the value is of another kind.
  int64_t integer() const;
  double floating() const;
  const platform::firebird::Decimal& decimal() const;
  const std::string& text() const;
  const platform::firebird::Date& date() const;
  const platform::firebird::Time& time() const;
  const platform::firebird::TimeStamp& timeStamp() const;

  // Makes the value an empty text and gives its string, with the room the
  // text it held had: a reader filling one value row after row allocates
  // only when a text outgrows the last.
  std::string& textToFill();
  // Numeric value of a number (integer, float, decimal); throws otherwise.
  double asDouble() const;

  // The value as the program shows it: null is empty; numbers with the
  // locale's decimal separator (floats with up to 15 significant digits,
  // exact numerics with all their scale digits); dates in the locale's short
  // date format, times as hh:mm:ss with its time separator.
  std::string asText() const;

  bool operator==(const Variant&) const = default;

 private:
  std::variant<std::monostate, int64_t, double, platform::firebird::Decimal, std::string, platform::firebird::Date, platform::firebird::Time, platform::firebird::TimeStamp> v_;
};

// Short date per a Windows pattern of d, dd, M, MM, yy, yyyy and literals.
std::string formatDate(const Date& date, const std::string& windowsPattern);

}  // namespace platform::firebird
