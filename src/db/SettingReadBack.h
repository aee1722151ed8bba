#pragma once
// A setting read back after its writer ran, the two ways that count: the
// rows the writer's key matches (the condition its probe and its update
// use), and the value a read by name gives, as the service's settings table
// reads it. Every failure throws with the database's words (TConfigDB::get
// would log it and answer a default).
#include <optional>
#include <string>
#include <vector>

class TMyDB;
class TExecBD;

struct StoredSetting {
  std::string name;   // as stored
  std::string value;  // as a read by name gives it (the blob column behind the marker)
};

struct SettingReadBack {
  std::vector<StoredSetting> written;  // the rows the writer's key matches
  std::optional<std::string> byName;   // the setting as the service reads it by name; none: not found
};

// Reads on `db`, in its transaction: a write not yet committed reads back.
SettingReadBack readSettingBack(TMyDB& db, const TExecBD& writer, const std::string& name);

// Reads through a new attachment to `db`'s database, with the same
// connection parameters (its log in `basePath`): what every other process
// sees.
SettingReadBack readSettingBackAnew(const TMyDB& db, const TExecBD& writer, const std::string& name,
                                    const std::string& basePath);
