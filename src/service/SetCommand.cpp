#include "service/SetCommand.h"

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "service/UGlobal.h"
#include "platform/TextCase.h"
#include "platform/firebird/Query.h"

namespace {

struct StoredSetting {
  std::string name;   // as stored
  std::string value;  // as a read by name gives it (the blob column behind the marker)
};

struct ReadBack {
  std::vector<StoredSetting> written;  // the rows the writer's key matches
  std::optional<std::string> byName;   // the setting as the service reads it by name; none: not found
};

// Reads the setting back through a new attachment on the same database:
// the rows that the writer's key matches (the condition its probe and its
// update use), and the value that a read by name gives, as the service's
// settings table reads it.
ReadBack readBack(const TMyDB& db, const TExecBD& writer, const std::string& name) {
  TMyDB fresh(db.database.connectionString(), "", "", global->basePath);
  fresh.database.setParams(db.database.params());
  ReadBack result;
  {
    fb::Query query(&fresh.database);
    query.setSQL("select cbd_dsc, cbd_vlr, cbd_vlr_blb from " + writer.tabela + " where " + writer.montarWhere());
    for (const TCampoBD& field : writer.campos)
      if (field.chave) query.setParam(field.getNomeParametro(), field.valor);
    for (query.open(); !query.eof(); query.next())
      result.written.push_back({query.field(0).asText(), TConfigDB::valueOf(query.field(1).asText(), query.field(2).asText())});
  }
  // Read as TConfigDB::get reads it, but a failure of the read is this
  // command's failure, with its reason (get would log it and answer a default).
  std::unique_ptr<fb::MemDataset> snapshot = fresh.SelectSQL(TConfigDB::kSnapshotSql);
  result.byName = TConfigDB::find(*snapshot, name);
  return result;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

int runSetCommand(TMyDB& db, TConfigDB& settings, const std::string& name, const std::string& value, bool blob,
                  std::ostream& out, std::ostream& err) {
  std::unique_ptr<TExecBD> writer = settings.newWriter(name, value, blob);
  if (!writer->salvar(true)) {
    err << "FAILED: " << name << " was not saved: " << writer->erro << '\n';
    return 1;
  }
  ReadBack read;
  try {
    read = readBack(db, *writer, name);
  } catch (const std::exception& e) {
    err << "FAILED: " << name << " was committed but cannot be read back: " << e.what() << '\n';
    return 1;
  }
  for (const StoredSetting& row : read.written) {
    if (row.value == value) continue;
    err << "FAILED: " << name << " was committed but reads back as " << quoted(row.value);
    if (!blob && TConfigDB::isBlobMarker(value))
      err << ": the value is the blob marker, so a read takes the blob column instead (save it with --blob)";
    err << ".\n";
    return 1;
  }
  std::string storedNames;
  for (const StoredSetting& row : read.written) storedNames += (storedNames.empty() ? "" : ", ") + quoted(row.name);
  if (!read.byName) {
    err << "FAILED: " << name << " was committed";
    if (!storedNames.empty()) err << " under the stored name " << storedNames;
    err << ", but a read by the name " << quoted(name)
        << " finds no setting: the names differ in letters whose case the settings' lookup does not ignore.\n";
    return 1;
  }
  if (*read.byName != value) {
    err << "FAILED: " << name << " was committed but a read by name gives " << quoted(*read.byName) << ".\n";
    return 1;
  }
  out << "OK: " << name << " saved and read back";
  std::string storedAs = platform::upperAscii(name);
  for (const StoredSetting& row : read.written)
    if (row.name != storedAs) out << "; stored under the existing name " << quoted(row.name);
  out << ".\n";
  return 0;
}
