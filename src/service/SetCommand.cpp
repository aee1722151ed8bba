/*
 * Saves one setting for --set and proves it took effect. runSetCommand first refuses a non-blob
 * value equal to the blob marker, then calls saveChecked up to kSettingsWriteAttempts times,
 * repeating only when the writer's own error is an update conflict. saveChecked reserves the
 * settings table, writes, reads back inside the transaction and commits only when mismatch finds
 * nothing. After the commit the setting is read again through readSettingBackAnew and passes
 * mismatch once more. The writer leaves saveChecked through its out-parameter, so the conflict
 * test and the later read both use it.
 */
#include "service/SetCommand.h"

#include <exception>
#include <memory>
#include <ostream>

#include "db/SettingReadBack.h"
#include "db/SettingsTableReservation.h"
#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/StandardOutput.h"
#include "platform/TextCase.h"
#include "service/UGlobal.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Why the setting as read back is not the value; empty when it is.
std::string mismatch(const SettingReadBack& read, const std::string& name, const std::string& value) {
  // A written row whose value differs is reported first, before any lookup by name is considered.
  for (const StoredSetting& row : read.written)
    if (row.value != value) return "it reads back as " + quoted(row.value);
  // An empty byName means the read by name found no row; with no written rows either, the message
  // starts at "a read by the name".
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
  // The writer's own error text is returned unchanged, so that runSetCommand can recognise it by
  // comparing it with writer->erro.
  if (!writer->salvar(false)) return writer->erro;
  SettingReadBack read;
  try {
    read = readSettingBack(db, *writer, name);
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
    bool conflict = false;
    try {
      notSaved = saveChecked(db, settings, name, value, blob, writer);
      // Only the writer's own failure can be an update conflict.
      conflict = !notSaved.empty() && writer && notSaved == writer->erro && isUpdateConflict(writer->erroCodigos);
    } catch (const std::exception& e) {
      // An exception leaves conflict false, so it ends the attempts at once.
      notSaved = e.what();
    }
    if (!conflict) break;
  }
  if (!notSaved.empty()) {
    err << "FAILED: " << name << " was not saved (nothing was changed): " << notSaved << ".\n";
    return 1;
  }
  // Committed: read again through a new attachment, as every other process
  // sees it now.
  SettingReadBack read;
  try {
    read = readSettingBackAnew(db, *writer, name, global->basePath);
  } catch (const std::exception& e) {
    err << "FAILED: " << name << " was committed but cannot be read back: " << e.what() << '\n';
    return 1;
  }
  if (std::string why = mismatch(read, name, value); !why.empty()) {
    err << "FAILED: " << name << " was committed but " << why << ".\n";
    return 1;
  }
  std::string answer = "OK: " + name + " saved and read back";
  // For example, the name "Porta" is expected as "PORTA"; any row under another spelling is named
  // in the answer.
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
