// Feeds arbitrary bytes to the configuration reader as config.xml. The reader
// may only answer with a reader or an XmlError; anything else is a finding.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "config/UConfigXML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/zuri-fuzz-config-" + std::to_string(::getpid()) + ".xml";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    TConfigXML config(path);
    if (config.dadosBanco) {
      volatile size_t touched = config.dadosBanco->servidor.size() + config.dadosBanco->senha.size();
      (void)touched;
    }
  } catch (const platform::XmlError&) {
  }
  return 0;
}
