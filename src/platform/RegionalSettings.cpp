#include "platform/RegionalSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace platform {
namespace {

struct LocaleDeleter {
  void operator()(locale_t l) const { ::freelocale(l); }
};
using LocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// First character of a pattern that is neither a conversion nor a letter.
char separatorIn(const std::string& pattern, char fallback) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '%') {
      ++i;
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return c;
  }
  return fallback;
}

RegionalSettings settingsFrom(locale_t loc) {
  RegionalSettings s;
  std::string dateFmt = ::nl_langinfo_l(D_FMT, loc);
  std::string timeFmt = ::nl_langinfo_l(T_FMT, loc);
  s.shortDateFormat = windowsDateFormat(dateFmt);
  s.dateSeparator = separatorIn(dateFmt, '/');
  s.timeSeparator = separatorIn(timeFmt, ':');
  const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
  s.decimalSeparator = (radix && *radix) ? *radix : '.';
  return s;
}

std::mutex cacheMutex;
std::optional<RegionalSettings> cache;

RegionalSettings loadFromEnvironment() {
  // "" asks for the locale named by the environment; an unknown name falls
  // back to the C locale, as the C library does for setlocale().
  LocalePtr loc(::newlocale(LC_ALL_MASK, "", nullptr));
  if (!loc) loc.reset(::newlocale(LC_ALL_MASK, "C", nullptr));
  if (!loc) return RegionalSettings{"MM/dd/yy", '/', ':', '.'};
  return settingsFrom(loc.get());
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
    char c = pattern[++i];
    // glibc flags such as "%-d" or "%Ey": skip them and read the conversion.
    while ((c == '-' || c == '_' || c == '0' || c == 'E' || c == 'O') && i + 1 < pattern.size()) c = pattern[++i];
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
