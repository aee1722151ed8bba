#pragma once
// Small helpers of the database layer.
#include <string>

// Whether the text is a floating-point number as the locale writes it:
// blanks around it, an optional sign, digits with an optional decimal part
// (the locale's decimal separator) or a decimal part alone, an optional
// exponent; no thousands separators. An empty text is not a number.
bool isFloat(const std::string& text);
bool isFloat(const std::string& text, char decimalSeparator);
