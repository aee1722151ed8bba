#pragma once
#include <string>

// Database password used when config.xml gives none: the environment
// variable ZURIVEZAZORO_DEFAULT_PASSWORD when set, else the value fixed when
// the project was configured (CMake cache entry ZURIVEZAZORO_DEFAULT_DB_PASSWORD).
std::string defaultDatabasePassword();
