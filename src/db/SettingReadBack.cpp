/*
 * Reads a setting back after its writer ran: the rows the writer's own where condition matches,
 * bound with its key fields' values, then the by-name value from a new snapshot of the table;
 * readSettingBackAnew does both on a new connection with the same settings.
 */
#include "db/SettingReadBack.h"

#include <memory>

#include "db/UConfigDB.h"
#include "db/UExecBD.h"
#include "db/UMyDB.h"
#include "platform/firebird/Query.h"

SettingReadBack readSettingBack(TMyDB& db, const TExecBD& writer, const std::string& name) {
  SettingReadBack result;
  {
    // The block ends the query before the snapshot is taken.
    platform::firebird::Query query(db.database);
    query.setSQL("select cbd_dsc, cbd_vlr, cbd_vlr_blb from " + writer.tabela + " where " + writer.montarWhere());
    for (const TCampoBD& field : writer.campos)
      if (field.chave) query.setParam(field.getNomeParametro(), field.valor);
    for (query.open(); !query.eof(); query.next())
      result.written.push_back({query.field(0).asText(), TConfigDB::valueOf(query.field(1).asText(), query.field(2).asText())});
  }
  std::unique_ptr<platform::firebird::MemDataset> snapshot = db.SelectSQL(TConfigDB::kSnapshotSql);
  result.byName = TConfigDB::find(*snapshot, name);
  return result;
}

SettingReadBack readSettingBackAnew(const TMyDB& db, const TExecBD& writer, const std::string& name,
                                    const std::string& basePath) {
  TMyDB fresh(db.database.settings(), basePath);
  return readSettingBack(fresh, writer, name);
}
