#pragma once
// The footing a root run of the program stands on.
//
// Whatever a root process of this program reads code or configuration from
// must be changeable by root alone: the executable and its folder (the
// loader also takes libraries from there: the run path is the executable's
// folder), the embedded engine's folder with its configuration and modules
// (its lock folder, the service's state, aside), and config.xml with every
// link on the way to it. A run as root checks all of it before any other
// work and refuses when something else could change it.
//
// What the loader maps before main runs cannot be refused from here: that is
// why the installation itself must keep the executable's folder root's.
#include <optional>
#include <string>

// The refusal's text when root must not go on from the executable at
// `exePath` (its folder holds config.xml and firebird/); nothing when all is
// root's alone.
std::optional<std::string> rootFootingRefusal(const std::string& exePath);
