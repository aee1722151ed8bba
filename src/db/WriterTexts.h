#pragma once
// The statement texts of an insert-or-update writer depend only on its
// shape: the table, the fields' names in order, which of them are keys, and
// whether each key's value reads as a number (a text key is compared through
// upper()). A caller writes many rows of one shape through fresh writers, so
// each thread keeps the texts of the shapes it used last and builds them
// again only for a shape it has not kept.
#include <string>
#include <vector>

#include "db/UExecBD.h"

struct WriterTexts {
  std::string consulta;  // the probe
  std::string insert;
  std::string update;
  std::vector<std::string> nomesParametro;  // each field's parameter, in order
};

// The texts of the writer's current shape, built as montarConsulta,
// montarInsert and montarUpdate build them; valid until this thread's next
// call.
const WriterTexts& writerTextsOf(const TExecBD& writer);
