// The README's demo transcript, replayed: every command of its console block
// runs in a demo installation beside the running service, and prints what
// the README shows, byte for byte. A change of the program or of the demo
// database that the README does not follow fails here.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "e2e/RunningService.h"
#include "platform/ShellQuote.h"
#include "support/TempDir.h"

using namespace e2e;

namespace {

struct Step {
  std::string command;  // without the "$ " prompt
  std::string output;   // the lines the README shows after it
};

// The console block that follows `heading` in the README.
std::vector<Step> transcript(const std::string& readme, const std::string& heading) {
  size_t at = readme.find(heading);
  if (at == std::string::npos) return {};
  size_t begin = readme.find("```console\n", at);
  if (begin == std::string::npos) return {};
  begin += 11;
  size_t end = readme.find("```\n", begin);
  std::vector<Step> steps;
  for (size_t pos = begin; pos < end;) {
    size_t eol = readme.find('\n', pos);
    std::string line = readme.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.starts_with("$ "))
      steps.push_back({line.substr(2), ""});
    else if (!steps.empty())
      steps.back().output += line + "\n";
  }
  return steps;
}

TEST(ReadmeDemo, TheTranscriptIsWhatTheDemoPrints) {
  std::vector<Step> steps = transcript(testing_support::readBytes(testing_support::sourcePath("README.md")),
                                       "### Demo: a second terminal beside the running service");
  ASSERT_GE(steps.size(), 3u);
  ASSERT_EQ(steps[0].command.substr(0, 7), "cd demo");  // the folder the demo script makes

  RunningService service("demo");
  ASSERT_TRUE(service.startRunning({{"LANG", "pt_BR.UTF-8"}, {"LC_ALL", ""}})) << service.folder.err();
  // One shell, as in the terminal ($? carries over); each command's output,
  // stdout and stderr as the terminal shows them, into a file of its own.
  testing_support::TempDir outputs;
  std::string script = "cd " + platform::shellQuote(service.folder.path()) + "\n";
  for (size_t i = 1; i < steps.size(); ++i)
    script += "{ " + steps[i].command + "\n} >" + platform::shellQuote(outputs / std::to_string(i)) + " 2>&1\n";
  testing_support::writeBytes(outputs / "replay.sh", script);
  ASSERT_EQ(testing_support::runShell("env -u LC_ALL -u FIREBIRD -u FIREBIRD_LOCK -u NOTIFY_SOCKET LANG=pt_BR.UTF-8 "
                                      "timeout 120 sh " + platform::shellQuote(outputs / "replay.sh")),
            0);
  for (size_t i = 1; i < steps.size(); ++i)
    EXPECT_EQ(testing_support::readBytes(outputs / std::to_string(i)), steps[i].output) << "$ " << steps[i].command;

  service.process->signal(SIGTERM);
  EXPECT_EQ(service.process->waitExit(kTimeout), 0);
}

}  // namespace
