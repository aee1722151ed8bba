#include "platform/RegionalSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/ThreadLocale.h"
#include "platform/Utf8Check.h"

namespace platform {
namespace {

bool isAsciiAlnum(wchar_t c) { return c < 0x80 && std::isalnum(static_cast<int>(c)); }

// Index of the conversion character of the strftime conversion whose '%'
// stands just before `i`, past glibc's flags and modifiers ("%-d", "%Ey").
size_t conversionIndex(const std::string& pattern, size_t i) {
  while (i + 1 < pattern.size() && std::strchr("-_0^#EO", pattern[i])) ++i;
  return i;
}

// The first character of a strftime pattern that is neither part of a
// conversion (flags and modifiers such as "%-d" or "%Oy" included) nor an
// ASCII letter, digit or blank, as UTF-8. The pattern is in the locale's
// own encoding, and a separator may take several bytes there ("年" in
// ja_JP.UTF-8): it is taken whole, never byte by byte.
std::string separatorIn(const std::string& pattern, locale_t loc, const char* fallback) {
  ThreadLocale scope(loc);
  std::mbstate_t state{};
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '%') {
      i = conversionIndex(pattern, i + 1) + 1;
      continue;
    }
    wchar_t c = 0;
    size_t length = std::mbrtowc(&c, pattern.data() + i, pattern.size() - i, &state);
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) return fallback;
    if (length == 0) length = 1;
    if (!isAsciiAlnum(c) && c != L' ') {
      std::string separator;
      appendUtf8(separator, static_cast<char32_t>(c));  // glibc's wchar_t holds code points
      return separator;
    }
    i += length;
  }
  return fallback;
}

RegionalSettings settingsFrom(locale_t loc) {
  RegionalSettings s;
  std::string dateFmt = ::nl_langinfo_l(D_FMT, loc);
  std::string timeFmt = ::nl_langinfo_l(T_FMT, loc);
  s.shortDateFormat = windowsDateFormat(dateFmt);
  s.dateSeparator = separatorIn(dateFmt, loc, "/");
  s.timeSeparator = separatorIn(timeFmt, loc, ":");
  const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
  s.decimalSeparator = (radix && *radix) ? *radix : '.';
  return s;
}

std::mutex cacheMutex;
std::optional<RegionalSettings> cache;

RegionalSettings loadFromEnvironment() {
  // "" asks for the locale named by the environment; an unknown name falls
  // back to the C locale, as the C library does for setlocale().
  for (const char* name : {"", "C"}) {
    try {
      return regionalSettingsOf(name);
    } catch (const std::runtime_error&) {
    }
  }
  return RegionalSettings{"MM/dd/yy", "/", ":", '.'};
}

}  // namespace

RegionalSettings regionalSettings() {
  std::lock_guard lock(cacheMutex);
  if (!cache) cache = loadFromEnvironment();
  return *cache;
}

void reloadRegionalSettings() {
  std::lock_guard lock(cacheMutex);
  cache = loadFromEnvironment();
}

RegionalSettings regionalSettingsOf(const std::string& localeName) {
  LocalePtr loc(::newlocale(LC_ALL_MASK, localeName.c_str(), nullptr));
  if (!loc) throw std::runtime_error("locale not available: " + localeName);
  return settingsFrom(loc.get());
}

std::string windowsDateFormat(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    i = conversionIndex(pattern, i + 1);
    char c = pattern[i];
    switch (c) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "MM"; break;
      case 'b': case 'h': out += "MMM"; break;
      case 'B': out += "MMMM"; break;
      case 'Y': out += "yyyy"; break;
      case 'y': out += "yy"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      case 'D': out += "MM/dd/yy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      case '%': out += '%'; break;
      default: out += '%'; out += c; break;
    }
  }
  return out;
}

}  // namespace platform
