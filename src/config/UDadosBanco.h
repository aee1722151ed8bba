#pragma once
// Connection data of the laboratory database, as read from config.xml.
#include <string>

struct TDadosBanco {
  std::string servidor;
  std::string banco;
  std::string usuario;
  std::string senha;
};
