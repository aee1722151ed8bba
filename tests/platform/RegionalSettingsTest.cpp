/*
 * Tests two things: that strftime-style date patterns become Windows-style date format strings,
 * and that regional settings are read either from a named installed locale or from the process's
 * current locale. Those settings are the short date format and the date, time and decimal
 * separators. Each test walks a table of cases and reports the failing pattern or locale. The
 * locale cases need these locales installed, and an unknown locale name must throw
 * std::runtime_error.
 */
#include <gtest/gtest.h>

#include "platform/RegionalSettings.h"
#include "support/LocaleScope.h"

using platform::regionalSettingsOf;

// Each conversion maps on its own: %d to dd, %m to MM, %Y to yyyy and %y to yy. %e gives d, the
// '-' flag is dropped without changing the width, %F expands to yyyy-MM-dd, and %% becomes a
// literal %.
TEST(WindowsDateFormat, TranslatesStrftimePatterns) {
  struct Case {
    const char* pattern;
    const char* windows;
  } cases[] = {{"%d/%m/%Y", "dd/MM/yyyy"}, {"%m/%d/%y", "MM/dd/yy"},     {"%d.%m.%Y", "dd.MM.yyyy"},
               {"%Y-%m-%d", "yyyy-MM-dd"}, {"%e/%m/%Y", "d/MM/yyyy"},    {"%F", "yyyy-MM-dd"},
               {"%-d/%-m/%Y", "dd/MM/yyyy"}, {"%d %b %Y", "dd MMM yyyy"}, {"100%%", "100%"}};
  for (const auto& c : cases) EXPECT_EQ(platform::windowsDateFormat(c.pattern), c.windows) << c.pattern;
}

TEST(RegionalSettings, ReadsInstalledLocales) {
  struct Case {
    const char* locale;
    const char* dateFormat;
    std::string dateSep, timeSep;
    char decimal;
  } cases[] = {{"pt_BR.UTF-8", "dd/MM/yyyy", "/", ":", ','},
               {"en_US.UTF-8", "MM/dd/yyyy", "/", ":", '.'},
               {"de_DE.UTF-8", "dd.MM.yyyy", ".", ":", ','},
               {"fi_FI.UTF-8", "dd.MM.yyyy", ".", ".", ','},
               {"C", "MM/dd/yy", "/", ":", '.'},
               // "%Y年%m月%d日", "%H時%M分%S秒": a separator is one whole
               // character, handed on in UTF-8 whatever the locale's encoding.
               {"ja_JP.UTF-8", "yyyy年MM月dd日", "年", "時", '.'},
               {"ja_JP.eucJP", nullptr, "年", "時", '.'},
               // "%-d/%-m/%y": flags belong to the conversion.
               {"ca_AD.UTF-8", "dd/MM/yy", "/", ":", ','}};
  for (const auto& c : cases) {
    auto s = regionalSettingsOf(c.locale);
    // A null dateFormat skips the format check, as for ja_JP.eucJP, where only the separators are
    // compared, and those are expected in UTF-8.
    if (c.dateFormat) {
      EXPECT_EQ(s.shortDateFormat, c.dateFormat) << c.locale;
    }
    EXPECT_EQ(s.dateSeparator, c.dateSep) << c.locale;
    EXPECT_EQ(s.timeSeparator, c.timeSep) << c.locale;
    EXPECT_EQ(s.decimalSeparator, c.decimal) << c.locale;
  }
  EXPECT_THROW(regionalSettingsOf("xx_NOWHERE.UTF-8"), std::runtime_error);
}

// LocaleScope sets the process locale and use() switches it, so regionalSettings() must reflect
// the switch rather than reuse what its first call read.
TEST(RegionalSettings, FollowsTheProcessEnvironment) {
  testing_support::LocaleScope locale("pt_BR.UTF-8");
  EXPECT_EQ(platform::regionalSettings().shortDateFormat, "dd/MM/yyyy");
  locale.use("en_US.UTF-8");
  EXPECT_EQ(platform::regionalSettings().shortDateFormat, "MM/dd/yyyy");
}
