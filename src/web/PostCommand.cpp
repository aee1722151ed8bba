#include "web/PostCommand.h"

#include <iostream>
#include <optional>

#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/StandardOutput.h"
#include "web/UOHTTP.h"

std::optional<PostArguments> parsePostArguments(const std::vector<std::string>& args) {
  if (args.empty() || platform::looksLikeSwitch(args[0])) return std::nullopt;
  PostArguments parsed;
  parsed.url = args[0];
  for (size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (platform::looksLikeSwitch(value)) return std::nullopt;  // the option's value is missing
    if (option == "--encoding") {
      parsed.encoding = value;
    } else if (option == "--file") {
      parsed.files.push_back(value);
    } else if (option == "--field") {
      auto equals = value.find('=');
      if (equals == std::string::npos || equals == 0) return std::nullopt;  // a field needs a name
      parsed.fields.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

int postForm(PostArguments arguments, const EnvironmentSettings& settings) {
  // The poster skips a listed file that does not exist, without a word; an
  // operator who names one on the command line wants it sent, so say so
  // before anything goes out.
  for (const std::string& file : arguments.files) {
    if (!platform::fileExists(file)) {
      std::cerr << "FAILED: nothing was sent to " << arguments.url << ": \"" << file
                << "\" is not an existing regular file.\n";
      return 1;
    }
  }
  THTTP http(arguments.encoding, settings);
  http.url = arguments.url;
  http.postFields = std::move(arguments.fields);
  http.files = std::move(arguments.files);
  PostOutcome outcome = http.postWithOutcome();
  if (!outcome.failure.empty()) {
    std::cerr << "FAILED: the form was not delivered to " << arguments.url << ": " << outcome.failure << '\n';
    return 1;
  }
  try {
    platform::writeStandardOutput(outcome.answer);
  } catch (const platform::OutputLost& e) {
    std::cerr << "FAILED: the form was delivered to " << arguments.url << ", but the answer was lost (" << e.what()
              << "); only the output was lost.\n";
    return 1;
  }
  return 0;
}
