/*
 * Holds Firebird field values as a variant of null, integer, double, Decimal, string, Date, Time
 * or TimeStamp. It converts Firebird's day numbers (days since 17 November 1858) and
 * ten-thousandth time units to and from calendar fields. The typed accessors throw Error when the
 * value is of another kind. asText renders a value for display with the regional settings' decimal
 * separator, time separator and short date pattern.
 */
#include "platform/firebird/Variant.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "platform/RegionalSettings.h"
#include "platform/firebird/Error.h"

namespace platform::firebird {
namespace {

// Day numbers of the proleptic Gregorian calendar, counted from 1 March of
// year 0 so that leap days fall at the end of each year.
constexpr int32_t civilToDays(int y, int m, int d) {
  // Moves January and February to the end of the previous year, so that a leap day is the last day
  // of its counting year.
  y -= m <= 2;
  // Floor division for negative years: y = -1 gives era -1 rather than 0.
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

// Subtracting this makes 17 November 1858 day 0 and the next day day 1.
constexpr int32_t kDaysTo1858_11_17 = civilToDays(1858, 11, 17);

[[noreturn]] void wrongKind(const char* wanted) {
  throw Error(std::string("Variant value is not of kind ") + wanted);
}

std::string withDecimalSeparator(std::string text) {
  char sep = platform::regionalSettings().decimalSeparator;
  if (sep != '.')
    for (char& c : text)
      if (c == '.') c = sep;
  return text;
}

std::string decimalText(const Decimal& d) {
  bool negative = d.value < 0;
  // Digits of the magnitude without overflow for INT64_MIN.
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(d.value) : static_cast<uint64_t>(d.value);
  std::string digits = std::to_string(mag);
  size_t scale = d.scale < 0 ? static_cast<size_t>(-d.scale) : 0;
  // A positive scale appends zeros and no separator: value 12 with scale 1 gives "120".
  if (d.scale > 0) digits.append(static_cast<size_t>(d.scale), '0');
  if (scale > 0) {
    // Pads with zeros so that at least one digit stays before the separator. Example: value -5
    // with scale -2 gives "5", then "005", then "0.05" with a '.' separator, then "-0.05".
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale, 1, platform::regionalSettings().decimalSeparator);
  }
  return negative ? "-" + digits : digits;
}

std::string timeText(const Time& t) {
  const std::string sep = platform::regionalSettings().timeSeparator;
  char hour[12], minute[12], second[12];
  std::snprintf(hour, sizeof hour, "%02d", t.hour);
  std::snprintf(minute, sizeof minute, "%02d", t.minute);
  std::snprintf(second, sizeof second, "%02d", t.second);
  return hour + sep + minute + sep + second;
}

std::string dateText(const Date& d) {
  const std::string pattern = platform::regionalSettings().shortDateFormat;
  // Falls back to "dd/MM/yyyy" when the regional settings give no short date pattern.
  return formatDate(d, pattern.empty() ? "dd/MM/yyyy" : pattern);
}

}  // namespace

int32_t daysFromDate(const Date& date) { return civilToDays(date.year, date.month, date.day) - kDaysTo1858_11_17; }

Date dateFromDays(int32_t days) {
  int32_t z = days + kDaysTo1858_11_17;
  // Floor division again, so negative day numbers (dates before 1858-11-17) land in the previous
  // 400-year era. Example: days -1 gives 16 November 1858.
  int era = (z >= 0 ? z : z - 146096) / 146097;
  int doe = z - era * 146097;
  int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int mp = (5 * doy + 2) / 153;
  Date d;
  d.day = doy - (153 * mp + 2) / 5 + 1;
  d.month = mp < 10 ? mp + 3 : mp - 9;
  d.year = yoe + era * 400 + (d.month <= 2);
  return d;
}

uint32_t timeUnits(const Time& t) {
  // Example: 01:02:03 with fraction 4 gives ((1*60+2)*60+3)*10000+4 = 37230004.
  return static_cast<uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 10000 + t.fraction);
}

Time timeFromUnits(uint32_t u) {
  Time t;
  // Example: 37230004 gives fraction 4, then 3723 seconds, which is second 3, minute 2 and hour 1.
  t.fraction = static_cast<int>(u % 10000);
  u /= 10000;
  t.second = static_cast<int>(u % 60);
  t.minute = static_cast<int>(u / 60 % 60);
  t.hour = static_cast<int>(u / 3600);
  return t;
}

std::string formatDate(const Date& date, const std::string& pattern) {
  std::string out;
  char buf[16];
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (c == 'd' || c == 'D') {
      // A single d prints without padding (5), while runs of two or more print two digits (05). A
      // lowercase m is read as month, the same as M.
      std::snprintf(buf, sizeof buf, run >= 2 ? "%02d" : "%d", date.day);
    } else if (c == 'M' || c == 'm') {
      std::snprintf(buf, sizeof buf, run >= 2 ? "%02d" : "%d", date.month);
    } else if (c == 'y' || c == 'Y') {
      // One or two y give the last two digits of the year; three or more give four digits.
      if (run <= 2)
        std::snprintf(buf, sizeof buf, "%02d", date.year % 100);
      else
        std::snprintf(buf, sizeof buf, "%04d", date.year);
    } else {
      // Any other character is copied as a literal, with its whole run.
      out.append(run, c);
      i += run;
      continue;
    }
    out += buf;
    i += run;
  }
  return out;
}

int64_t Variant::integer() const {
  if (auto p = std::get_if<int64_t>(&v_)) return *p;
  wrongKind("integer");
}
double Variant::floating() const {
  if (auto p = std::get_if<double>(&v_)) return *p;
  wrongKind("float");
}
const Decimal& Variant::decimal() const {
  if (auto p = std::get_if<Decimal>(&v_)) return *p;
  wrongKind("decimal");
}
// Clears an existing string instead of replacing it, so its capacity is reused. Any other kind is
// replaced by a new empty string.
std::string& Variant::textToFill() {
  if (auto p = std::get_if<std::string>(&v_)) {
    p->clear();
    return *p;
  }
  return v_.emplace<std::string>();
}

const std::string& Variant::text() const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  wrongKind("text");
}
const Date& Variant::date() const {
  if (auto p = std::get_if<Date>(&v_)) return *p;
  wrongKind("date");
}
const Time& Variant::time() const {
  if (auto p = std::get_if<Time>(&v_)) return *p;
  wrongKind("time");
}
const TimeStamp& Variant::timeStamp() const {
  if (auto p = std::get_if<TimeStamp>(&v_)) return *p;
  wrongKind("timestamp");
}

double Variant::asDouble() const {
  switch (kind()) {
    case Kind::Integer: return static_cast<double>(integer());
    case Kind::Float: return floating();
    case Kind::Decimal: {
      double v = static_cast<double>(decimal().value);
      // Scales by repeated division or multiplication by ten: 12345 with scale -2 gives 123.45.
      for (int s = decimal().scale; s < 0; ++s) v /= 10;
      for (int s = decimal().scale; s > 0; --s) v *= 10;
      return v;
    }
    default: wrongKind("number");
  }
}

std::string Variant::asText() const {
  switch (kind()) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(integer());
    case Kind::Float: {
      // "%.15g" of the C locale, whatever the process's locale is; the
      // separator is then the regional settings' own.
      char buf[40];
      // to_chars does not depend on the process locale, so its output always uses '.', which
      // withDecimalSeparator then swaps. Example: 0.1 becomes "0,1" under a ',' separator.
      auto end = std::to_chars(buf, buf + sizeof buf, floating(), std::chars_format::general, 15).ptr;
      return withDecimalSeparator(std::string(buf, end));
    }
    case Kind::Decimal: return decimalText(decimal());
    case Kind::Text: return text();
    case Kind::Date: return dateText(date());
    case Kind::Time: return timeText(time());
    case Kind::TimeStamp: return dateText(timeStamp().date) + " " + timeText(timeStamp().time);
  }
  // Every kind returns inside the switch; this line only satisfies the compiler.
  return {};
}

}  // namespace platform::firebird
