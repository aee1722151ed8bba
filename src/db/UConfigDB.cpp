#include "db/UConfigDB.h"

#include <exception>

#include "config/ProcessLog.h"
#include "db/UMyDB.h"
#include "platform/RegionalSettings.h"
#include "platform/TextCase.h"

std::string dateFormatWarning(const std::string& shortDateFormat) {
  std::string lowered = platform::lowerAscii(shortDateFormat);
  if (lowered == "dd/mm/aaaa" || lowered == "dd/mm/yyyy") return {};
  return "DateFormat inválido: " + shortDateFormat;
}

void TConfigDB::load() {
  // The snapshot is freed however this ends; a read failure reaches the caller.
  std::unique_ptr<fb::MemDataset> snapshot = db_.SelectSQL(kSnapshotSql);
  std::string warning = dateFormatWarning(platform::regionalSettings().shortDateFormat);
  if (!warning.empty()) writeLog(warning);
  snapshot->close();
}

std::string TConfigDB::get(fb::MemDataset& snapshot, const std::string& name, const std::string& defaultValue) {
  try {
    return find(snapshot, name).value_or(defaultValue);
  } catch (const std::exception& e) {
    writeLog(std::string("TConfigDB.load(), get() -> Erro: ") + e.what());
    return defaultValue;
  }
}

std::optional<std::string> TConfigDB::find(fb::MemDataset& snapshot, const std::string& name) {
  if (!snapshot.locate("cbd_dsc", fb::Variant(name))) return std::nullopt;
  std::string text = snapshot.fieldAsText("cbd_vlr");
  return isBlobMarker(text) ? snapshot.fieldAsText("cbd_vlr_blb") : text;
}

std::string TConfigDB::valueOf(const std::string& text, const std::string& blob) {
  return isBlobMarker(text) ? blob : text;
}

bool TConfigDB::isBlobMarker(const std::string& text) { return platform::upperAscii(text) == "USAR BLOB"; }

std::unique_ptr<TExecBD> TConfigDB::newWriter(const std::string& name, const std::string& value, bool blob) {
  std::string valueColumn = blob ? "Usar BLOB" : value;
  std::string blobColumn = blob ? value : "";
  std::unique_ptr<TExecBD> writer = db_.newExecBD();
  writer->tabela = "cbd_configuracoesbd";
  writer->campos.emplace_back("cbd_dsc", fb::Variant(platform::upperAscii(name)), true, false);
  writer->campos.emplace_back("cbd_vlr", fb::Variant(valueColumn), false, false);
  writer->campos.emplace_back("cbd_vlr_blb", fb::Variant(blobColumn), false, false);
  return writer;
}

void TConfigDB::save(const std::string& name, const std::string& value, bool blob) {
  try {
    newWriter(name, value, blob)->salvar(true);
  } catch (const std::exception& e) {
    writeLog(std::string("TConfigDB.save() -> Erro: ") + e.what());
  }
}
