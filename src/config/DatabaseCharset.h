#pragma once
#include <string>

// Character set the database connection speaks: the environment variable
// ZURIVEZAZORO_DB_CHARSET when set and not blank, else WIN1252 (the code page
// of the laboratory's other programs, whose texts share the database). UTF8
// suits a laboratory whose database is Unicode.
std::string databaseCharsetSetting();
