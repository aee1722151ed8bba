#include "service/Version.h"

#include "build_settings.h"

std::string versionLine() { return "zurivezazoro " ZURIVEZAZORO_VERSION; }
