#include "service/SetCommand.h"

#include <exception>
#include <ostream>
#include <vector>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "platform/TextCase.h"
#include "platform/firebird/Query.h"

namespace {

struct StoredSetting {
  std::string name;   // as stored
  std::string value;  // as a read by name gives it (the blob column behind the marker)
};

// The rows the writer's key matches (the same condition its probe and
// update use), read through a new attachment on the same database.
std::vector<StoredSetting> readBack(const TMyDB& db, const TExecBD& writer) {
  fb::Database fresh;
  fb::Transaction transaction;
  fresh.setConnectionString(db.database.connectionString());
  fresh.setParams(db.database.params());
  transaction.setParams(db.transaction.params());
  fresh.setDefaultTransaction(&transaction);
  fb::Query query(&fresh);
  query.setSQL("select cbd_dsc, cbd_vlr, cbd_vlr_blb from " + writer.tabela + " where " + writer.montarWhere());
  for (const TCampoBD& field : writer.campos)
    if (field.chave) query.setParam(field.getNomeParametro(), field.valor);
  std::vector<StoredSetting> rows;
  for (query.open(); !query.eof(); query.next()) {
    std::string value = query.field(1).asText();
    if (platform::upperAscii(value) == "USAR BLOB") value = query.field(2).asText();
    rows.push_back({query.field(0).asText(), value});
  }
  return rows;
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
  std::vector<StoredSetting> rows;
  try {
    rows = readBack(db, *writer);
  } catch (const std::exception& e) {
    err << "FAILED: " << name << " was committed but cannot be read back: " << e.what() << '\n';
    return 1;
  }
  if (rows.empty()) {
    err << "FAILED: " << name << " was committed but reads back as nothing: no setting of that name.\n";
    return 1;
  }
  for (const StoredSetting& row : rows) {
    if (row.value == value) continue;
    err << "FAILED: " << name << " was committed but reads back as " << quoted(row.value);
    if (!blob && platform::upperAscii(value) == "USAR BLOB")
      err << ": the value is the blob marker, so a read takes the blob column instead (save it with --blob)";
    err << ".\n";
    return 1;
  }
  out << "OK: " << name << " saved and read back";
  std::string storedAs = platform::upperAscii(name);
  for (const StoredSetting& row : rows)
    if (row.name != storedAs) out << "; stored under the existing name " << quoted(row.name);
  out << ".\n";
  return 0;
}
