/*
 * Runs isql-fb as a separate process. Each call writes the script into a temporary folder and runs
 * isql quietly on it against the database, reading standard output and errors back from files.
 * plainClientBytes sends a list-mode query that casts the expression to OCTETS and decodes the
 * hexadecimal digits isql prints.
 */
#include "support/PlainClient.h"

#include <chrono>
#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace testing_support {
namespace {

// isql's standard output for the script; throws when it fails or hangs.
std::string runIsql(const std::string& databasePath, const std::string& scriptBytes) {
  TempDir dir;
  writeBytes(dir / "script.sql", scriptBytes);
  ChildOptions options;
  options.stdoutPath = dir / "out.txt";
  options.stderrPath = dir / "err.txt";
  ChildProcess isql({"/usr/bin/isql-fb", "-q", "-b", "-user", "SYSDBA", "-i", dir / "script.sql", databasePath},
                    options);
  // A time-out yields an empty optional, which is unequal to 0 and is reported as "time-out". Any
  // text on stderr counts as failure even with exit status 0.
  std::optional<int> code = isql.waitExit(std::chrono::seconds(60));
  std::string err = readBytes(dir / "err.txt");
  if (code != 0 || !err.empty())
    throw std::runtime_error("isql-fb failed (" + (code ? std::to_string(*code) : "time-out") + "): " + err);
  return readBytes(dir / "out.txt");
}

std::string fromHex(const std::string& hex) {
  std::string bytes;
  // Two hex digits per byte: "41ff" gives the bytes 0x41 and 0xFF. An odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

void plainClientRun(const std::string& databasePath, const std::string& scriptBytes) {
  runIsql(databasePath, scriptBytes);
}

std::optional<std::string> plainClientBytes(const std::string& databasePath, const std::string& expression,
                                            const std::string& from) {
  // OCTETS values print as hexadecimal digits: the bytes exactly.
  std::string out = runIsql(databasePath, "set list on;\nselect cast(" + expression +
                                              " as varchar(8000) character set octets) as v from " + from + ";\n");
  // In list mode isql prints each column as its name, blanks and value, so the value's line begins
  // with the alias "V ".
  size_t line = out.find("V ");
  if (line == std::string::npos) throw std::runtime_error("no row: " + out);
  size_t start = out.find_first_not_of(' ', line + 1);
  size_t end = out.find('\n', start);
  // The value runs to the end of its line, or to the end of the output.
  std::string value = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (value == "<null>") return std::nullopt;
  return fromHex(value);
}

}  // namespace testing_support
