/*
 * Keeps the `--version` line as one constant string and returns it.
 */
#include "service/Version.h"

#include "build_settings.h"

namespace {
const char kVersionText[] = "zurivezazoro " ZURIVEZAZORO_VERSION;
}

const char* versionText() { return kVersionText; }
