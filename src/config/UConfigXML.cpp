/*
 * Reads config.xml into database connection data and the debug switch. Each attribute goes through
 * getAtributo, which falls back to a default when the element or attribute is absent and logs an
 * error reading it instead of throwing.
 */
#include "config/UConfigXML.h"

#include <exception>

#include "log/ProcessLog.h"
#include "platform/FileSystem.h"

std::string getAtributo(const std::optional<platform::XmlElement>& element, const std::string& name,
                        const std::string& defaultValue) {
  std::string result = defaultValue;
  try {
    if (element && element->hasAttribute(name)) result = element->attribute(name);
  } catch (const std::exception& e) {
    writeLog(std::string("TConfigXML.create(), getAtributo() -> Erro: ") + e.what());
  }
  return result;
}

TConfigXML::TConfigXML(const std::string& path, const std::string& defaultPassword) {
  if (!platform::fileExists(path)) {
    writeLog("Não existe arquivo de configuração \"" + path + "\"!");
    return;
  }
  auto document = platform::XmlDocument::loadFile(path);  // parse errors reach the caller
  auto root = document.firstTopLevel("Configuracoes");
  if (!root) return;

  // A missing BancoLocal still gives connection data, all defaults: empty server and database,
  // SYSDBA and defaultPassword.
  auto bancoLocal = root->firstChild("BancoLocal");
  auto dados = std::make_unique<TDadosBanco>();
  dados->servidor = getAtributo(bancoLocal, "Servidor", "");
  dados->banco = getAtributo(bancoLocal, "Banco", "");
  dados->usuario = getAtributo(bancoLocal, "Usuario", "SYSDBA");
  dados->senha = getAtributo(bancoLocal, "Senha", defaultPassword);
  dadosBanco = std::move(dados);

  auto service = root->firstChild("Zurivezazoro");
  // Only exactly "S" turns debug on; "s" or "Sim" leave it off.
  modoDebug = getAtributo(service, "modoDebug", "N") == "S";
}
