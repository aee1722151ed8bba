/*
 * Returns the environment's password exactly as set, even empty, else the build-time value.
 */
#include "config/DefaultPassword.h"

#include <cstdlib>

#include "build_settings.h"

std::string defaultDatabasePassword() {
  if (const char* fromEnvironment = std::getenv("ZURIVEZAZORO_DEFAULT_PASSWORD")) return fromEnvironment;
  return ZURIVEZAZORO_DEFAULT_DB_PASSWORD_VALUE;
}
