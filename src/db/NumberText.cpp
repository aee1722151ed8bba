/*
 * Checks whether a text is a decimal number with an optional sign, separator and exponent, by
 * default with the regional separator.
 */
#include "db/NumberText.h"

#include "platform/RegionalSettings.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isFloat(const std::string& text) { return isFloat(text, platform::regionalSettings().decimalSeparator); }

bool isFloat(const std::string& s, char sep) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && isDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == sep) {
    ++i;
    while (i < n && isDigit(s[i])) ++i, ++digits;
  }
  // A digit on either side of the separator is enough: "5," and ",5" pass, a lone "," fails.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left over, such as "1.5" with ',' as separator, gives false.
  return i == n;
}
