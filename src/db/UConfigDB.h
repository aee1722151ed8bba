#pragma once
// The settings table cbd_configuracoesBD: named text values read by name
// (ignoring letter case) from a snapshot of the table, and written with
// insert-or-update. A value can live in the blob column, marked "Usar BLOB".
#include <memory>
#include <optional>
#include <string>

#include "db/UExecBD.h"
#include "platform/firebird/MemDataset.h"

class TMyDB;

class TConfigDB {
 public:
  explicit TConfigDB(TMyDB& db) : db_(db) {}

  // Reads the whole table once and checks the system's short date format
  // (a warning line unless it is dd/mm/yyyy or dd/mm/aaaa in any case).
  // A table that cannot be read throws; when one setting is the cause, the
  // message names it and the way out.
  void load();
  // A named operation of the settings table (the same as load); nothing in
  // the service calls it today.
  void reload() { load(); }

  // The setting's value from the snapshot, or the default when there is no
  // row of that name. Errors are logged and give the default.
  std::string get(platform::firebird::MemDataset& snapshot, const std::string& name, const std::string& defaultValue);
  // The same read without the default: none when there is no row of that
  // name; a read that fails throws.
  static std::optional<std::string> find(platform::firebird::MemDataset& snapshot, const std::string& name);
  // A row's value: its text column, or its blob column behind the marker.
  static std::string valueOf(const std::string& text, const std::string& blob);
  // Whether a text column holds the blob marker ("Usar BLOB" in any case).
  static bool isBlobMarker(const std::string& text);

  // Inserts or updates the setting (name stored upper-cased on insert) and
  // commits, with the table reserved for the write (SettingsTableReservation:
  // the program's writers never make two rows of one name). Errors are
  // logged, and a failed save is rolled back.
  void save(const std::string& name, const std::string& value, bool blob);
  // The writer that save runs: table and the three fields set, ready for
  // salvar. For callers that need the writer's answer.
  std::unique_ptr<TExecBD> newWriter(const std::string& name, const std::string& value, bool blob);

  // The statement that reads the snapshot.
  static constexpr const char* kSnapshotSql = "select * from cbd_configuracoesBD";

 private:
  TMyDB& db_;
};

// Warning text for a short date format the system does not expect, or empty
// when the format is fine.
std::string dateFormatWarning(const std::string& shortDateFormat);
