#pragma once
// Runs a piece of a test under a named locale, the way the program runs
// under the locale of its environment: LC_ALL in the environment, the
// process's C library locale taken from it (setlocale), and the settings
// read from it. Everything is restored when the scope ends.
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/RegionalSettings.h"

namespace testing_support {

class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : oldLocale_(std::setlocale(LC_ALL, nullptr)) {
    const char* old = std::getenv("LC_ALL");
    had_ = old != nullptr;
    if (had_) old_ = old;
    use(name);
  }
  ~LocaleScope() {
    if (had_)
      ::setenv("LC_ALL", old_.c_str(), 1);
    else
      ::unsetenv("LC_ALL");
    std::setlocale(LC_ALL, oldLocale_.c_str());
    platform::reloadRegionalSettings();
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

  // Switches to another locale inside the same scope; throws when it is not
  // installed.
  void use(const char* name) {
    ::setenv("LC_ALL", name, 1);
    if (!std::setlocale(LC_ALL, "")) throw std::runtime_error(std::string("locale not installed: ") + name);
    platform::reloadRegionalSettings();
  }

 private:
  std::string oldLocale_;
  bool had_ = false;
  std::string old_;
};

}  // namespace testing_support
