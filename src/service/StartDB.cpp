#include <exception>
#include <stdexcept>

#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "service/UGlobal.h"

// The database start: connection from the configuration, verified with
// isOK, then the settings table loaded once.
bool TGlobal::startDB() {
  bool result = false;
  try {
    if (!configXML || !configXML->dadosBanco)
      throw std::runtime_error("não há dados de conexão com o banco de dados no arquivo de configurações");
    if (!settings.databaseClientError.empty()) throw std::invalid_argument(settings.databaseClientError);
    const TDadosBanco& dados = *configXML->dadosBanco;
    // Always "servidor:banco"; an empty server attaches the file locally.
    db = std::make_unique<TMyDB>(dados.servidor + ":" + dados.banco, dados.usuario, dados.senha, basePath,
                                 settings.databaseCharset, settings.databaseClient);
    if (db->isOK()) {
      configDB = std::make_unique<TConfigDB>(*db);
      configDB->load();
      result = true;
    }
    if (result) writeLog("Carregando configurações no DB\tOK");
  } catch (const std::exception& e) {
    writeLog(std::string("TGlobal.startDB() -> Erro: ") + e.what());
    result = false;
  }
  return result;
}
