#include "service/SetCommand.h"

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "db/SettingsTableReservation.h"
#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/StandardOutput.h"
#include "platform/TextCase.h"
#include "platform/firebird/Query.h"
#include "service/UGlobal.h"

namespace {

struct StoredSetting {
  std::string name;   // as stored
  std::string value;  // as a read by name gives it (the blob column behind the marker)
};

struct ReadBack {
  std::vector<StoredSetting> written;  // the rows the writer's key matches
  std::optional<std::string> byName;   // the setting as the service reads it by name; none: not found
};

// Reads the setting back on `db` (in its transaction): the rows that the
// writer's key matches (the condition its probe and its update use), and
// the value that a read by name gives, as the service's settings table
// reads it.
ReadBack readBack(TMyDB& db, const TExecBD& writer, const std::string& name) {
  ReadBack result;
  {
    fb::Query query(db.database);
    query.setSQL("select cbd_dsc, cbd_vlr, cbd_vlr_blb from " + writer.tabela + " where " + writer.montarWhere());
    for (const TCampoBD& field : writer.campos)
      if (field.chave) query.setParam(field.getNomeParametro(), field.valor);
    for (query.open(); !query.eof(); query.next())
      result.written.push_back({query.field(0).asText(), TConfigDB::valueOf(query.field(1).asText(), query.field(2).asText())});
  }
  // Read as TConfigDB::get reads it, but a failure of the read is this
  // command's failure, with its reason (get would log it and answer a default).
  std::unique_ptr<fb::MemDataset> snapshot = db.SelectSQL(TConfigDB::kSnapshotSql);
  result.byName = TConfigDB::find(*snapshot, name);
  return result;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Why the setting as read back is not the value; empty when it is.
std::string mismatch(const ReadBack& read, const std::string& name, const std::string& value) {
  for (const StoredSetting& row : read.written)
    if (row.value != value) return "it reads back as " + quoted(row.value);
  if (!read.byName) {
    std::string storedNames;
    for (const StoredSetting& row : read.written) storedNames += (storedNames.empty() ? "" : ", ") + quoted(row.name);
    return (storedNames.empty() ? "" : "it is stored under the name " + storedNames + ", but ") +
           "a read by the name " + quoted(name) +
           " finds no setting: the names differ in letters whose case the settings' lookup does not ignore";
  }
  if (*read.byName != value) return "a read by name gives " + quoted(*read.byName);
  return {};
}

// Writes the setting and commits it only when, inside the transaction, it
// reads back as the value; answers why not (nothing is then changed).
std::string saveChecked(TMyDB& db, TConfigDB& settings, const std::string& name, const std::string& value, bool blob,
                        std::unique_ptr<TExecBD>& writer) {
  SettingsTableReservation reserved(db.transaction);
  writer = settings.newWriter(name, value, blob);
  if (!writer->salvar(false)) return writer->erro;
  ReadBack read;
  try {
    read = readBack(db, *writer, name);
  } catch (const std::exception& e) {
    return std::string("the settings cannot be read back: ") + e.what();
  }
  std::string why = mismatch(read, name, value);
  if (!why.empty()) return why;
  db.transaction.commit();
  return {};
}

}  // namespace

int runSetCommand(TMyDB& db, TConfigDB& settings, const std::string& name, const std::string& value, bool blob,
                  std::ostream& err) {
  // What can be known before anything is written.
  if (!blob && TConfigDB::isBlobMarker(value)) {
    err << "FAILED: " << name << " was not saved: the value is the blob marker, and a read would take the blob "
        << "column instead (save it with --blob).\n";
    return 1;
  }
  std::unique_ptr<TExecBD> writer;
  std::string notSaved;
  for (int attempt = 1; attempt <= kSettingsWriteAttempts; ++attempt) {
    try {
      notSaved = saveChecked(db, settings, name, value, blob, writer);
    } catch (const std::exception& e) {
      notSaved = e.what();
    }
    if (!isUpdateConflict(notSaved)) break;
  }
  if (!notSaved.empty()) {
    err << "FAILED: " << name << " was not saved (nothing was changed): " << notSaved << ".\n";
    return 1;
  }
  // Committed: read again through a new attachment, as every other process
  // sees it now.
  ReadBack read;
  try {
    TMyDB fresh(db.database.settings(), global->basePath);
    read = readBack(fresh, *writer, name);
  } catch (const std::exception& e) {
    err << "FAILED: " << name << " was committed but cannot be read back: " << e.what() << '\n';
    return 1;
  }
  if (std::string why = mismatch(read, name, value); !why.empty()) {
    err << "FAILED: " << name << " was committed but " << why << ".\n";
    return 1;
  }
  std::string answer = "OK: " + name + " saved and read back";
  std::string storedAs = platform::upperAscii(name);
  for (const StoredSetting& row : read.written)
    if (row.name != storedAs) answer += "; stored under the existing name " + quoted(row.name);
  try {
    platform::writeStandardOutput(answer + ".\n");
  } catch (const platform::OutputLost& e) {
    err << "FAILED: " << name << " was saved, committed and read back, but the answer was lost (" << e.what()
        << "); only the output was lost.\n";
    return 1;
  }
  return 0;
}
