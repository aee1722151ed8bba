#include "service/DatabaseEngine.h"

#include <exception>
#include <iostream>

#include "config/UConfigXML.h"
#include "platform/firebird/SharedEmbeddedEngine.h"

void chooseDatabaseEngine(const std::string& basePath) {
  bool embedded = false;
  try {
    TConfigXML config(basePath + "config.xml");
    embedded = config.dadosBanco && config.dadosBanco->servidor.empty();
  } catch (const std::exception&) {
    return;  // the start reads the file again and reports why it fails
  }
  if (!embedded) return;
  try {
    fb::useSharedEmbeddedEngine(basePath + "firebird/");
  } catch (const std::exception& e) {
    std::cerr << "The embedded database cannot be shared with other processes (" << e.what()
              << "); it opens for one process at a time.\n";
  }
}
