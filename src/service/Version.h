#pragma once
// The program's version: the package's (debian/changelog), fixed when the
// project is configured.
#include <string>

inline constexpr const char* kVersionSwitch = "--version";

// "zurivezazoro <version>", the line --version prints.
std::string versionLine();
