#include "platform/Windows1252.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/Utf8Check.h"

namespace platform {
namespace {

// One iconv descriptor per thread and direction; iconv_t is not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open ") + from + " -> " + to);
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts, calling onBadInput(input, remaining, out) for every byte
  // sequence that cannot be converted; it must consume at least one byte.
  template <class OnBad>
  std::string convert(std::string_view in, OnBad onBadInput) {
    std::string out;
    out.reserve(in.size());
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      int err = errno;
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1) || err == E2BIG) continue;
      onBadInput(src, srcLeft, out);  // EILSEQ, or EINVAL for a cut sequence
    }
    return out;
  }

 private:
  iconv_t cd_;
};

size_t utf8SequenceLength(const char* p, size_t left) {
  auto c = static_cast<unsigned char>(*p);
  size_t len = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
  if (len == 0 || len > left) return 0;
  for (size_t i = 1; i < len; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 0;
  return len;
}

// Bytes before the first one above 0x7F, read eight at a time.
size_t asciiPrefix(std::string_view s) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = 0;
  for (uint64_t word; i + 8 <= s.size(); i += 8) {
    std::memcpy(&word, s.data() + i, 8);
    if (word & kHighBits) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool isAscii(std::string_view s) { return asciiPrefix(s) == s.size(); }

std::string utf8ToAnsi(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  thread_local Converter conv("WINDOWS-1252", "UTF-8");
  return conv.convert(utf8, [](char*& src, size_t& left, std::string& out) {
    size_t len = utf8SequenceLength(src, left);
    if (len == 0) {
      out += *src;  // not UTF-8: already an ANSI byte
      len = 1;
    } else {
      out += '?';  // valid character outside Windows-1252
    }
    src += len;
    left -= len;
  });
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  static_assert(std::endian::native == std::endian::little, "UTF-16LE bytes are copied as code units");
  thread_local Converter conv("UTF-16LE", "UTF-8");
  thread_local Converter fromAnsi("UTF-16LE", "WINDOWS-1252");
  std::string bytes = conv.convert(utf8, [](char*& src, size_t& left, std::string& out) {
    std::string unit = fromAnsi.convert(std::string_view(src, 1), [](char*& s, size_t& l, std::string& o) {
      o += "\xFD\xFF";  // U+FFFD, little-endian
      ++s;
      --l;
    });
    out += unit;
    ++src;
    --left;
  });
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

NotInWindows1252::NotInWindows1252(std::string character, char32_t codePoint)
    : std::runtime_error("The character \"" + character + "\" is not in Windows-1252"),
      character_(std::move(character)),
      codePoint_(codePoint) {}

std::string NotInWindows1252::codePointText() const {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint_));
  return text;
}

namespace {

// The UTF-8 form of every Windows-1252 byte, asked of iconv once: reading a
// database text is then one table look-up per byte, with no call per text.
struct Windows1252Table {
  char utf8[256][3] = {};
  unsigned char length[256] = {};
  Windows1252Table() {
    Converter conv("UTF-8", "WINDOWS-1252");
    for (int b = 0; b < 256; ++b) {
      char byte = static_cast<char>(b);
      std::string text = conv.convert(std::string_view(&byte, 1), [](char*& src, size_t& left, std::string& out) {
        out += '\xC2';  // undefined: U+0080..U+009F, C2 followed by the byte itself
        out += *src;
        ++src;
        --left;
      });
      length[b] = static_cast<unsigned char>(text.size());
      std::memcpy(utf8[b], text.data(), text.size());
    }
  }
};

}  // namespace

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  windows1252ToUtf8(bytes, out);
  return out;
}

void windows1252ToUtf8(std::string_view bytes, std::string& out) {
  size_t ascii = asciiPrefix(bytes);
  if (ascii == bytes.size()) {
    out.assign(bytes);
    return;
  }
  static const Windows1252Table table;
  out.resize(ascii + (bytes.size() - ascii) * 3);
  std::memcpy(out.data(), bytes.data(), ascii);
  char* o = out.data() + ascii;
  for (unsigned char c : bytes.substr(ascii)) {
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else {
      std::memcpy(o, table.utf8[c], 3);
      o += table.length[c];
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

NotUtf8::NotUtf8(size_t offset, unsigned char byte)
    : std::runtime_error("The text is not valid UTF-8"), offset_(offset), byte_(byte) {}

std::string NotUtf8::where() const {
  char text[48];
  std::snprintf(text, sizeof text, "byte 0x%02X at offset %zu", static_cast<unsigned>(byte_), offset_);
  return text;
}

void requireUtf8(std::string_view text) {
  size_t offset = invalidUtf8Offset(text);
  if (offset < text.size()) throw NotUtf8(offset, static_cast<unsigned char>(text[offset]));
}

std::string utf8ToWindows1252(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  requireUtf8(utf8);
  thread_local Converter conv("WINDOWS-1252", "UTF-8");
  return conv.convert(utf8, [](char*& src, size_t& left, std::string&) {
    // Valid UTF-8 (checked above): a character the code page cannot hold,
    // or one of the five it leaves undefined (iconv refuses those as well).
    char32_t cp = 0;
    size_t len = decodeUtf8(src, left, cp);
    throw NotInWindows1252(std::string(src, len), cp);
  });
}

std::string utf8OrWindows1252(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t len = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : decodeUtf8(text.data() + i, text.size() - i, cp);
    if (len == 0) {
      out += windows1252ToUtf8(text.substr(i, 1));
      len = 1;
    } else {
      out.append(text, i, len);
    }
    i += len;
  }
  return out;
}

}  // namespace platform
