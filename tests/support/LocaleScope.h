#pragma once
// Runs a piece of a test under a named locale (LC_ALL) and restores the
// environment, and the settings read from it, when it ends.
#include <cstdlib>
#include <string>

#include "platform/RegionalSettings.h"

namespace testing_support {

class LocaleScope {
 public:
  explicit LocaleScope(const char* name) {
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
    platform::reloadRegionalSettings();
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

  // Switches to another locale inside the same scope.
  void use(const char* name) {
    ::setenv("LC_ALL", name, 1);
    platform::reloadRegionalSettings();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace testing_support
