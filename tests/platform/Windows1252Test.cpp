#include <gtest/gtest.h>

#include "platform/Windows1252.h"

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
  EXPECT_EQ(utf8ToAnsi(platform::windows1252ToUtf8(all)), all);
}

// The first byte above 0x7F at every place around the eight-byte steps of
// the scan, converted into one string after another: nothing of a longer
// text converted before stays behind.
TEST(Ansi, Windows1252ToUtf8IntoAReusedString) {
  std::string out(64, '#');
  for (size_t length = 0; length <= 20; ++length)
    for (size_t at = 0; at <= length; ++at) {
      std::string bytes(length, 'a'), expected(length, 'a');
      if (at < length) {
        bytes[at] = '\xE7';
        expected.replace(at, 1, "\xC3\xA7");  // ç
      }
      platform::windows1252ToUtf8(bytes, out);
      EXPECT_EQ(out, expected) << length << " " << at;
      EXPECT_EQ(platform::isAscii(bytes), at == length) << length << " " << at;
    }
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

TEST(Ansi, ExactWindows1252ForTheDatabase) {
  // Every character the code page defines writes as its byte and reads back
  // as itself.
  const std::string undefined = "\x81\x8D\x8F\x90\x9D";
  std::string all;
  for (int b = 1; b < 0x100; ++b)
    if (undefined.find(static_cast<char>(b)) == std::string::npos) all += static_cast<char>(b);
  std::string utf8 = platform::windows1252ToUtf8(all);
  EXPECT_EQ(platform::utf8ToWindows1252(utf8), all);
  // A stored byte the code page leaves undefined still reads (as the control
  // character of its number), so nothing stored is ever hidden...
  EXPECT_EQ(platform::windows1252ToUtf8("S\xE3o \x80\x81"), "São €\xC2\x81");

  // ...but is refused on the way in, like any character the code page cannot
  // hold: the server would store something else.
  struct Refused {
    std::string utf8, character, codePoint;
  } refused[] = {{"Łódź", "Ł", "U+0141"},
                 {"ok 中文", "中", "U+4E2D"},
                 {"x \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "U+1F600"},
                 {"a\xC2\x81", "\xC2\x81", "U+0081"},
                 {"\xC2\x8D", "\xC2\x8D", "U+008D"},
                 {"\xC2\x8F", "\xC2\x8F", "U+008F"},
                 {"\xC2\x90", "\xC2\x90", "U+0090"},
                 {"\xC2\x9D b", "\xC2\x9D", "U+009D"}};
  for (const auto& r : refused) {
    try {
      platform::utf8ToWindows1252(r.utf8);
      ADD_FAILURE() << r.utf8 << " converted";
    } catch (const platform::NotInWindows1252& e) {
      EXPECT_EQ(e.character(), r.character);
      EXPECT_EQ(e.codePointText(), r.codePoint);
    }
  }
  // Not UTF-8 (a Windows-1252 byte, an overlong form, a surrogate, a cut
  // sequence, beyond U+10FFFF): refused at its first bad byte, never taken
  // for Windows-1252 bytes.
  struct NotUtf8 {
    std::string bytes, where;
  } notUtf8[] = {{"a\xE7\xE3o", "byte 0xE7 at offset 1"},
                 {"\xC0\xAF", "byte 0xC0 at offset 0"},
                 {"ok \xED\xA0\x80", "byte 0xED at offset 3"},
                 {"ção\xC3", "byte 0xC3 at offset 5"},
                 {"\xF4\x90\x80\x80", "byte 0xF4 at offset 0"},
                 {"\xE9", "byte 0xE9 at offset 0"}};
  for (const auto& n : notUtf8) {
    try {
      platform::utf8ToWindows1252(n.bytes);
      ADD_FAILURE() << n.bytes << " converted";
    } catch (const platform::NotUtf8& e) {
      EXPECT_EQ(e.where(), n.where);
    }
    EXPECT_THROW(platform::requireUtf8(n.bytes), platform::NotUtf8);
  }
  EXPECT_NO_THROW(platform::requireUtf8("São \xC2\x81 中"));  // valid UTF-8, whatever the code page says
}

TEST(Ansi, Utf8OrWindows1252) {
  EXPECT_EQ(platform::utf8OrWindows1252("Column unknown - Ação"), "Column unknown - Ação");
  EXPECT_EQ(platform::utf8OrWindows1252("Column unknown - A\xE7\xE3o"), "Column unknown - Ação");
  EXPECT_EQ(platform::utf8OrWindows1252("São \x80"), "São €");  // both in one text
}
