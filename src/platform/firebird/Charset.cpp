/*
 * Maps connection bytes to and from UTF-8. named accepts only WIN1252 and UTF8, in any letter case
 * and with blanks trimmed. Only WIN1252 converts. A UTF8 connection passes bytes through and only
 * validates outgoing text. Encoding failures from the platform layer come back as firebird::Error,
 * naming the text by `what` and naming the connection set.
 */
#include "platform/firebird/Charset.h"

#include "platform/Windows1252.h"
#include "platform/TextCase.h"
#include "platform/firebird/Error.h"

namespace platform::firebird {

Charset Charset::named(std::string_view name) {
  std::string upper = platform::upperAscii(platform::trimBlanks(name));
  if (upper == "WIN1252") return windows1252();
  if (upper == "UTF8") return Charset("UTF8", kCharsetUtf8);
  throw Error("The connection character set \"" + std::string(name) +
              "\" is not supported: use WIN1252 or UTF8");
}

std::string Charset::toUtf8(std::string_view bytes) const {
  std::string out;
  toUtf8(bytes, out);
  return out;
}

void Charset::toUtf8(std::string_view bytes, std::string& out) const {
  if (converts())
    platform::windows1252ToUtf8(bytes, out);
  else
    out.assign(bytes);
}

namespace {

Error notUtf8(const platform::NotUtf8& e, std::string_view what, const std::string& charset) {
  // "the statement text" becomes "The statement text is not valid UTF-8…". "parameter \"x\""
  // becomes "The text of parameter \"x\" is not valid UTF-8…".
  std::string subject = what.starts_with("the ") ? "T" + std::string(what.substr(1)) : "The text of " + std::string(what);
  return Error(subject + " is not valid UTF-8 (" + e.where() +
               ") and cannot be written in the connection character set " + charset);
}

}  // namespace

void Charset::checkText(std::string_view text, std::string_view what) const {
  try {
    platform::requireUtf8(text);
  } catch (const platform::NotUtf8& e) {
    throw notUtf8(e, what, name_);
  }
}

std::string Charset::fromUtf8(std::string_view text, std::string_view what) const {
  // Outgoing text is validated but not converted.
  if (!converts()) {
    checkText(text, what);
    return std::string(text);
  }
  try {
    return platform::utf8ToWindows1252(text);
  } catch (const platform::NotUtf8& e) {
    throw notUtf8(e, what, name_);
  } catch (const platform::NotInWindows1252& e) {
    // A control character is named by its number only: printed, it would
    // move the terminal's cursor or vanish.
    char32_t cp = e.codePoint();
    // ASCII always converts, so only the C1 controls U+0080..U+009F fall below 0xA0 here. For
    // example, U+0081 is reported as "U+0081" alone, while U+0142 is reported with its character
    // and its number.
    bool printable = cp >= 0xA0;
    throw Error("The character " + (printable ? "\"" + e.character() + "\" (" + e.codePointText() + ")" : e.codePointText()) +
                " of " + std::string(what) + " cannot be written in the connection character set " + name_);
  }
}

}  // namespace platform::firebird
