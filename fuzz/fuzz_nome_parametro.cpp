// Fuzz target: the column-name tokenizer behind the parameter names of the
// query builder's conditions and the writer's fields. Checks what must hold
// for any column text: no closing parenthesis survives, a second token is
// the base when there is one, the condition texts can be built, and the
// writer's name keeps no parenthesis at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/UExecBD.h"
#include "db/UPesquisaBD.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string campo(reinterpret_cast<const char*>(data), size);
  TCondicaoBD c;
  c.campo = campo;
  c.operador = "=";
  std::string base = c.getNomeParametro();
  if (base.find(')') != std::string::npos) std::abort();
  std::vector<std::string> tokens = dividirPorPonto(campo);
  std::string expected = tokens.size() >= 2 ? tokens[1] : campo;
  std::erase(expected, ')');
  if (base != expected) std::abort();
  for (const std::string& t : tokens)
    if (t.size() > campo.size()) std::abort();
  if (c.getTexto() != campo + " = :" + base + "1") std::abort();
  c.operador = "between";
  c.getTexto();
  c.operador = "in";
  c.getTexto();

  std::string nome = TCampoBD(campo).getNomeParametro();
  if (nome.find('(') != std::string::npos || nome.find(')') != std::string::npos) std::abort();
  return 0;
}
