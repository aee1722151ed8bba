/*
 * Reads and writes the settings table: load snapshots the whole table and, on failure, rereads it
 * row by row to name the setting that cannot be read; find and get look a name up in a snapshot,
 * following the "Usar BLOB" marker into the blob column; save runs an insert-or-update writer
 * under a table reservation, trying again on update conflicts.
 */
#include "db/UConfigDB.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "log/ProcessLog.h"
#include "db/SettingsTableReservation.h"
#include "db/UMyDB.h"
#include "platform/firebird/Error.h"
#include "platform/firebird/Query.h"
#include "platform/RegionalSettings.h"
#include "platform/TextCase.h"

std::string dateFormatWarning(const std::string& shortDateFormat) {
  std::string lowered = platform::lowerAscii(shortDateFormat);
  // Compared in lower case: "DD/MM/YYYY" gives an empty text, "MM/DD/YYYY" the warning with the
  // format as given.
  if (lowered == "dd/mm/aaaa" || lowered == "dd/mm/yyyy") return {};
  return "DateFormat inválido: " + shortDateFormat;
}

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// What the operator can do about a row that cannot be read.
std::string wayOut(const platform::firebird::Error& e, const TMyDB& db) {
  std::string repair = "repair it with --set or --sql";
  // The character-set hint is given only for a transliteration failure on a connection whose
  // character set converts.
  if (e.cannotTransliterate() && db.database.charset().converts())
    return ": it holds characters outside Windows-1252; set ZURIVEZAZORO_DB_CHARSET=UTF8 to read the table as "
           "Unicode, or " + repair;
  return ": " + repair;
}

// Finds the first setting whose row the connection cannot read (its name,
// or its value): the reason a snapshot failed, for the operator. Empty
// when every row reads (the failure was something else).
std::string unreadableSetting(TMyDB& db) {
  std::vector<std::string> names;
  try {
    platform::firebird::Query query(db.database);
    query.setSQL("select cbd_dsc from cbd_configuracoesBD");
    for (query.open(); !query.eof(); query.next()) names.push_back(query.field(0).asText());
  } catch (const platform::firebird::Error& e) {
    // A failure in the name scan points past the last name read, or at the first setting when none
    // was read.
    std::string which = names.empty() ? "the first setting" : "the setting after " + quoted(names.back());
    return "the name of " + which + " cannot be read" + wayOut(e, db);
  }
  for (const std::string& name : names) {
    try {
      platform::firebird::Query query(db.database);
      query.setSQL("select cbd_vlr, cbd_vlr_blb from cbd_configuracoesBD where cbd_dsc = :cbd_dsc");
      query.setParam("cbd_dsc", platform::firebird::Variant(name));
      for (query.open(); !query.eof(); query.next())
        for (int i = 0; i < query.fieldCount(); ++i) query.field(i);
    } catch (const platform::firebird::Error& e) {
      return "the setting " + quoted(name) + " cannot be read" + wayOut(e, db);
    }
  }
  return {};
}

}  // namespace

void TConfigDB::load() {
  // The snapshot is freed however this ends; a read failure reaches the
  // caller, with the setting it could not read when one row is the cause.
  std::unique_ptr<platform::firebird::MemDataset> snapshot;
  try {
    snapshot = db_.SelectSQL(kSnapshotSql);
  } catch (const platform::firebird::Error& e) {
    std::string cause;
    try {
      cause = unreadableSetting(db_);
    } catch (const std::exception&) {
      // No more to say than the snapshot's own error.
    }
    // When the diagnosis throws or finds no cause, the snapshot's own error is rethrown unchanged.
    if (cause.empty()) throw;
    throw std::runtime_error(std::string(e.what()) + " (" + cause + ")");
  }
  std::string warning = dateFormatWarning(platform::regionalSettings().shortDateFormat);
  if (!warning.empty()) writeLog(warning);
  snapshot->close();
}

std::string TConfigDB::get(platform::firebird::MemDataset& snapshot, const std::string& name, const std::string& defaultValue) {
  try {
    // No row gives the default, and so does any exception from the lookup, after a log line.
    return find(snapshot, name).value_or(defaultValue);
  } catch (const std::exception& e) {
    writeLog(std::string("TConfigDB.load(), get() -> Erro: ") + e.what());
    return defaultValue;
  }
}

std::optional<std::string> TConfigDB::find(platform::firebird::MemDataset& snapshot, const std::string& name) {
  if (!snapshot.locate("cbd_dsc", platform::firebird::Variant(name))) return std::nullopt;
  std::string text = snapshot.fieldAsText("cbd_vlr");
  // A cbd_vlr of "usar blob" in any case gives cbd_vlr_blb; other text is the value itself.
  return isBlobMarker(text) ? snapshot.fieldAsText("cbd_vlr_blb") : text;
}

std::string TConfigDB::valueOf(const std::string& text, const std::string& blob) {
  return isBlobMarker(text) ? blob : text;
}

bool TConfigDB::isBlobMarker(const std::string& text) { return platform::upperAscii(text) == "USAR BLOB"; }

std::unique_ptr<TExecBD> TConfigDB::newWriter(const std::string& name, const std::string& value, bool blob) {
  // With blob, the text column takes the marker and the blob column the value; otherwise the blob
  // column is empty.
  std::string valueColumn = blob ? "Usar BLOB" : value;
  std::string blobColumn = blob ? value : "";
  std::unique_ptr<TExecBD> writer = db_.newExecBD();
  writer->tabela = "cbd_configuracoesbd";
  writer->campos.emplace_back("cbd_dsc", platform::firebird::Variant(platform::upperAscii(name)), true, false);
  writer->campos.emplace_back("cbd_vlr", platform::firebird::Variant(valueColumn), false, false);
  writer->campos.emplace_back("cbd_vlr_blb", platform::firebird::Variant(blobColumn), false, false);
  return writer;
}

void TConfigDB::save(const std::string& name, const std::string& value, bool blob) {
  try {
    for (int attempt = 1; attempt <= kSettingsWriteAttempts; ++attempt) {
      // Each attempt reserves the table anew, committing pending work first, and the guard rolls
      // back what salvar left uncommitted before the next one; the loop ends on success or any
      // failure but an update conflict.
      SettingsTableReservation reserved(db_.transaction);
      std::unique_ptr<TExecBD> writer = newWriter(name, value, blob);
      if (writer->salvar(true) || !isUpdateConflict(writer->erroCodigos)) break;
    }
  } catch (const std::exception& e) {
    // A reservation that cannot be taken in time is logged like any other error; save does not
    // rethrow it.
    writeLog(std::string("TConfigDB.save() -> Erro: ") + e.what());
  }
}
