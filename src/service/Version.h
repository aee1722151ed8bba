#pragma once
// The program's version: the package's (debian/changelog), fixed when the
// project is configured.

inline constexpr const char* kVersionSwitch = "--version";

// "zurivezazoro <version>", the line --version prints. One string in the
// program's read-only data, read from there when printed.
const char* versionText();
