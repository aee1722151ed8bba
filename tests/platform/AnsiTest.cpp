#include <gtest/gtest.h>

#include "platform/Ansi.h"

using platform::ansiToUtf8;
using platform::utf8ToAnsi;

TEST(Ansi, Utf8ToWindows1252) {
  struct Case {
    std::string utf8, ansi;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"CONFIGURAÇÕES", "CONFIGURA\xC7\xD5" "ES"},
      {"versão atualizado!", "vers\xE3o atualizado!"},
      {"€ – “x”", "\x80 \x96 \x93x\x94"},      // the 0x80-0x9F block of Windows-1252
      {"中文 ok", "?? ok"},                    // outside the code page
      {"a\xE7\xE3o", "a\xE7\xE3o"},            // not UTF-8: taken as ANSI already
      {"cut \xC3", "cut \xC3"},                // truncated sequence at the end
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
}

TEST(Ansi, Windows1252ToUtf8RoundTrip) {
  std::string all;
  for (int b = 0x20; b < 0x100; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += static_cast<char>(b);
  EXPECT_EQ(utf8ToAnsi(ansiToUtf8(all)), all);
  EXPECT_EQ(ansiToUtf8("\x81"), "?");  // undefined in the code page
}

TEST(Ansi, Utf8ToUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a\xC3\xA9", u"a\u00E9"},
      {"\xF0\x9D\x84\x9E", u"\U0001D11E"},  // a surrogate pair
      {"x\x80y", u"x\u20ACy"},                // not UTF-8: the Windows-1252 byte
      {"\x81", u"\uFFFD"},                     // undefined in Windows-1252
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}
