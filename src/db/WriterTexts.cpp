#include "db/WriterTexts.h"

#include <algorithm>

#include "db/NumberText.h"

namespace {

struct FieldShape {
  std::string nome;
  bool chave = false;
  bool numericKey = false;
};

struct KeptTexts {
  std::string tabela;
  std::vector<FieldShape> fields;
  WriterTexts texts;
};

// Shapes kept per thread: enough for a caller that alternates between a few
// tables (a header row, its detail rows), small enough to search in order.
constexpr size_t kShapesKept = 8;

bool sameShape(const KeptTexts& kept, const TExecBD& writer, const std::vector<char>& numericKeys) {
  if (kept.tabela != writer.tabela || kept.fields.size() != writer.campos.size()) return false;
  for (size_t i = 0; i < kept.fields.size(); ++i) {
    const FieldShape& f = kept.fields[i];
    const TCampoBD& c = writer.campos[i];
    if (f.chave != c.chave || f.numericKey != static_cast<bool>(numericKeys[i]) || f.nome != c.nome) return false;
  }
  return true;
}

KeptTexts textsOf(const TExecBD& writer, const std::vector<char>& numericKeys) {
  KeptTexts kept;
  kept.tabela = writer.tabela;
  for (size_t i = 0; i < writer.campos.size(); ++i) {
    const TCampoBD& c = writer.campos[i];
    kept.fields.push_back({c.nome, c.chave, static_cast<bool>(numericKeys[i])});
    kept.texts.nomesParametro.push_back(c.getNomeParametro());
  }
  kept.texts.consulta = writer.montarConsulta();
  kept.texts.insert = writer.montarInsert();
  kept.texts.update = writer.montarUpdate();
  return kept;
}

}  // namespace

const WriterTexts& writerTextsOf(const TExecBD& writer) {
  thread_local std::vector<KeptTexts> kept;  // most recently used first
  thread_local std::vector<char> numericKeys;
  // The one part of the shape that comes from the values.
  numericKeys.clear();
  for (const TCampoBD& c : writer.campos) numericKeys.push_back(c.chave && isFloat(c.valor.asText()));
  auto found = std::find_if(kept.begin(), kept.end(),
                            [&](const KeptTexts& k) { return sameShape(k, writer, numericKeys); });
  if (found == kept.end()) {
    if (kept.size() == kShapesKept) kept.pop_back();
    kept.insert(kept.begin(), textsOf(writer, numericKeys));
  } else if (found != kept.begin()) {
    std::rotate(kept.begin(), found, found + 1);
  }
  return kept.front().texts;
}
