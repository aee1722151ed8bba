#pragma once
// Reader of config.xml: the database connection data and the debug switch.
#include <memory>
#include <optional>
#include <string>

#include "config/EnvironmentSettings.h"
#include "config/UDadosBanco.h"
#include "platform/XmlDocument.h"

class TConfigXML {
 public:
  // Reads the file. A missing file is reported through writeLog and gives a
  // reader without connection data; a file that cannot be parsed throws
  // platform::XmlError. `defaultPassword` stands for a missing Senha
  // (EnvironmentSettings::defaultPassword).
  explicit TConfigXML(const std::string& path,
                      const std::string& defaultPassword = EnvironmentSettings::builtInDefaultPassword());

  bool modoDebug = false;
  std::unique_ptr<TDadosBanco> dadosBanco;  // absent: no file or no root element
};

// Attribute value of an element (possibly absent), or the default when the
// element or the attribute is missing; an empty value stays empty.
std::string getAtributo(const std::optional<platform::XmlElement>& element, const std::string& name,
                        const std::string& defaultValue);
