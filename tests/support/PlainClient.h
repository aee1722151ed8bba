#pragma once
// The laboratory's other programs as a test sees them: isql-fb attached
// without a connection character set (NONE), so the server takes and gives
// the bytes as they are. Scripts are written in Windows-1252, the code page
// those programs use; values are read back as the bytes the database holds.
// The database must not be attached by this process meanwhile (the embedded
// engine opens a file for one process at a time).
#include <optional>
#include <string>

namespace testing_support {

// Runs the script bytes against the database; throws std::runtime_error
// with isql's output when it fails.
void plainClientRun(const std::string& databasePath, const std::string& scriptBytes);

// The stored bytes of `expression` (a column, text or blob) in the first
// row of "select ... from `from`"; none when it is null.
std::optional<std::string> plainClientBytes(const std::string& databasePath, const std::string& expression,
                                            const std::string& from);

}  // namespace testing_support
