/*
 * Picks the connection character set: the trimmed environment value when not blank, else WIN1252.
 */
#include "config/DatabaseCharset.h"

#include <cstdlib>

#include "platform/TextCase.h"

std::string databaseCharsetSetting() {
  const char* fromEnvironment = std::getenv("ZURIVEZAZORO_DB_CHARSET");
  if (fromEnvironment && !platform::trimBlanks(fromEnvironment).empty())
    return std::string(platform::trimBlanks(fromEnvironment));
  return "WIN1252";
}
