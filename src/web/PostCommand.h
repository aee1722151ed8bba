#pragma once
// The command line's form post:
//
//   zurivezazoro --post URL [--encoding ENC] [--field NAME=VALUE]... [--file PATH]...
//
// runPostCommand takes the arguments that follow "--post" (URL first, then the
// options in any order; a field's value is everything after its first '=').
// It builds a THTTP with ENC (empty when not given), adds the fields and the
// files in the order given, and posts. When the form was delivered and the
// server answered with a success status, the answer goes to stdout exactly
// as returned (no line break added) and the result is 0; otherwise the
// reason goes to stderr and the result is 1. 2 with a usage line on stderr
// when the arguments are malformed. `settings` are the process's settings,
// handed to the THTTP. The caller must have created the process's
// platform::http::CurlGlobal.
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"

int runPostCommand(const std::vector<std::string>& args, const EnvironmentSettings& settings = {});
