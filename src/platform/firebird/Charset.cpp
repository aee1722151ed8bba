#include "platform/firebird/Charset.h"

#include "platform/Ansi.h"
#include "platform/TextCase.h"
#include "platform/firebird/Error.h"

namespace fb {

Charset Charset::named(std::string_view name) {
  std::string upper = platform::upperAscii(platform::trimBlanks(name));
  if (upper == "WIN1252") return windows1252();
  if (upper == "UTF8") return Charset("UTF8", kCharsetUtf8);
  throw Error("The connection character set \"" + std::string(name) +
              "\" is not supported: use WIN1252 or UTF8");
}

std::string Charset::toUtf8(std::string_view bytes) const {
  return converts() ? platform::windows1252ToUtf8(bytes) : std::string(bytes);
}

std::string Charset::fromUtf8(std::string_view text, std::string_view what) const {
  if (!converts()) return std::string(text);
  try {
    return platform::utf8ToWindows1252(text);
  } catch (const platform::NotInWindows1252& e) {
    throw Error("The character \"" + e.character() + "\" (" + e.codePointText() + ") of " + std::string(what) +
                " cannot be written in the connection character set " + name_);
  }
}

}  // namespace fb
