#pragma once
// The command line's form post:
//
//   zurivezazoro --post URL [--encoding ENC] [--field NAME=VALUE]... [--file PATH]...
//
// parsePostArguments reads the arguments that follow "--post" (URL first,
// then the options in any order; a field's value is everything after its
// first '='). postForm builds a THTTP with ENC (empty when not given), adds
// the fields and the files in the order given, and posts. When the form was
// delivered and the server answered with a success status, the answer goes
// to stdout exactly as returned (no line break added) and the result is 0;
// otherwise the reason goes to stderr and the result is 1. `settings` are
// the process's settings, handed to the THTTP. The caller must have created
// the process's platform::http::CurlGlobal.
#include <optional>
#include <string>
#include <vector>

#include "config/EnvironmentSettings.h"
#include "web/UOPostField.h"

struct PostArguments {
  std::string url;
  std::string encoding;
  std::vector<TPostField> fields;
  std::vector<std::string> files;
};

// None when the arguments are malformed (no URL, an option without its
// value or with a switch for one, a field without a name, an unknown option).
std::optional<PostArguments> parsePostArguments(const std::vector<std::string>& args);

int postForm(PostArguments arguments, const EnvironmentSettings& settings = {});
