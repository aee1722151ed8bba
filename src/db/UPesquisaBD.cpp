/*
 * Builds a SELECT from clause fields, binds every condition value as a named parameter and loads
 * the rows into resultado. TCondicaoBD derives each condition's parameter names from campo through
 * dividirPorPonto. getTexto writes those names into the text, and executar binds the same names,
 * so the two must stay in step. executar has a statement step and an open step; each logs its own
 * error and lets the run go on. When nothing opened, resultado becomes an empty dataset with the
 * statement's columns.
 */
#include "db/UPesquisaBD.h"

#include <optional>
#include <stdexcept>

#include "log/ProcessLog.h"
#include "platform/TextCase.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/StatementCache.h"

namespace {

// NUL is not blank, so every skipping loop stops at the end of the text.
bool isBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

std::string joinNonEmpty(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

}  // namespace

std::vector<std::string> dividirPorPonto(const std::string& text) {
  std::vector<std::string> tokens;
  const char* p = text.c_str();  // a NUL ends the text
  while (isBlank(*p)) ++p;
  while (*p != '\0') {
    std::string token;
    if (*p == '"') {
      ++p;
      while (*p != '\0') {
        if (*p == '"') {
          // A doubled quote is one literal quote: the first is skipped and the second appended.
          // Any other quote closes the token and is consumed. For example, "a""b" gives a"b.
          if (p[1] != '"') {
            ++p;
            break;
          }
          ++p;
        }
        token += *p++;
      }
    } else {
      while (*p != '\0' && !isBlank(*p) && *p != '.') token += *p++;
    }
    tokens.push_back(std::move(token));
    while (isBlank(*p)) ++p;
    if (*p == '.') {
      // For example, "t." gives the tokens "t" and "". With a blank after the dot, no empty token
      // is added.
      if (p[1] == '\0') tokens.emplace_back();
      do ++p;
      while (isBlank(*p));
    }
  }
  return tokens;
}

std::string TCondicaoBD::getNomeParametro() const {
  std::vector<std::string> tokens = dividirPorPonto(campo);
  // For example, "p.codigo" gives "codigo". "upper(p.nome)" splits into "upper(p" and "nome)", so
  // the base is "nome" once the parenthesis is dropped.
  std::string base = tokens.size() >= 2 ? tokens[1] : campo;
  std::string out;
  for (char c : base)
    if (c != ')') out += c;
  return out;
}

bool TCondicaoBD::isBetween() const { return platform::upperAscii(operador) == "BETWEEN"; }
bool TCondicaoBD::isIn() const { return platform::upperAscii(operador) == "IN"; }

std::string TCondicaoBD::nomeElementoIn(size_t index) const {
  // For example, base "codigo" and index 0 give "codigo1_1", the name executar binds to element 0.
  return getNomeParametro() + "1_" + std::to_string(index + 1);
}

std::string TCondicaoBD::getTexto() const {
  if (!expressao.empty()) return expressao;
  std::string base = getNomeParametro();
  if (isBetween()) return campo + " between :" + base + "1 and :" + base + "2";
  if (isIn()) {
    std::string text = campo + " in (";
    // With valores empty, contagemIn is 1, so there is a single placeholder and executar binds
    // valor1 to it.
    for (size_t k = 0; k < contagemIn(); ++k) text += (k ? ", :" : ":") + nomeElementoIn(k);
    return text + ")";
  }
  return campo + " " + operador + " :" + base + "1";
}

TPesquisaBD::TPesquisaBD() = default;
TPesquisaBD::~TPesquisaBD() = default;

const TOrdemBD* TPesquisaBD::getOrdem() const {
  for (const TOrdemBD& o : ordens)
    if (ordem.empty() ? o.padrao : o.nome == ordem) return &o;
  return nullptr;
}

std::string TPesquisaBD::montarSQL() const {
  std::vector<std::string> lines;
  std::string select = " select ";
  if (primeiros > 0) select += "first " + std::to_string(primeiros) + " ";
  if (distinto) select += "distinct ";
  lines.push_back(select);
  lines.push_back(joinNonEmpty(campos));
  lines.push_back(" from");
  lines.push_back(tabelas);
  if (!condicoes.empty()) {
    lines.push_back(" where");
    for (size_t i = 0; i < condicoes.size(); ++i) {
      // Each element becomes its own CR LF line, so conditions after the first are preceded by an
      // " and " line.
      lines.push_back(i == 0 ? "" : " and ");
      lines.push_back(condicoes[i].getTexto());
    }
  }
  if (!agrupamentos.empty()) {
    std::string grupos = joinNonEmpty(agrupamentos);
    // When every grouping is an empty string, no group by line is written.
    if (!grupos.empty()) lines.push_back("group by " + grupos);
  }
  if (!ordens.empty()) {
    const TOrdemBD* escolhida = getOrdem();
    // Inside executar this throw is caught by the statement step and logged, not propagated.
    if (!escolhida) throw std::runtime_error("Nenhuma ordem encontrada para \"" + ordem + "\"");
    lines.push_back(" order by ");
    lines.push_back(escolhida->texto);
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

bool TPesquisaBD::executar() {
  // The query of the statement's text comes from the connection, prepared
  // when the text ran before. Without a connection there is none, and the
  // first use of the statement fails for want of one.
  std::optional<platform::firebird::StatementCache::Lease> lease;
  // Filled before the lease is taken, so the logged message shows the statement even when leasing
  // or binding fails.
  std::string text;  // the statement, as a query holds it, for the search error
  auto query = [&]() -> platform::firebird::Query& {
    if (!lease) throw platform::firebird::Error("The query has no database");
    return **lease;
  };

  // Statement step: its errors are reported and the open step still runs.
  try {
    // A caller-set sql runs verbatim; the binding below is skipped for it.
    std::string statement = sql.empty() ? montarSQL() : sql;
    text = platform::firebird::sqlLines(statement);
    if (database) lease.emplace(platform::firebird::leaseStatement(*database, statement));
    if (sql.empty() && !condicoes.empty()) {
      platform::firebird::Query& q = query();
      // Parameters are set by name, so the query is prepared before any setParam.
      if (!q.prepared()) q.prepare();
      for (const TCondicaoBD& c : condicoes) {
        // Conditions given as a literal expression carry no parameters.
        if (!c.expressao.empty()) continue;
        if (c.isIn()) {
          for (size_t k = 0; k < c.contagemIn(); ++k) q.setParam(c.nomeElementoIn(k), c.elementoIn(k));
          continue;
        }
        q.setParam(c.getNomeParametro() + "1", c.valor1);
        if (c.isBetween()) q.setParam(c.getNomeParametro() + "2", c.valor2);
      }
    }
  } catch (const std::exception& e) {
    if (lease) lease->discard();
    writeLog("Foi encontrado um erro durante a pesquisa.\rSQL: " + text + "\rErro: " + e.what());
  }

  // Open step: the rows go straight from the query into `resultado`, which
  // drops those of an earlier run first.
  try {
    // This runs even after a failed statement step; with no lease, query() throws here and the
    // error is logged.
    resultado.open(query());
  } catch (const std::exception& e) {
    if (lease) lease->discard();
    writeLog(std::string("TPesquisaBD.executar() -> Erro: ") + e.what());
  }

  if (!resultado.active()) {
    // An empty result with the statement's columns; without any (the
    // statement never compiled) this fails, and the error leaves.
    resultado.setFieldDefs(lease ? (*lease)->fieldDefs() : std::vector<platform::firebird::FieldDef>{});
    resultado.createDataSet();
  }
  // The rows were already copied into resultado, so the query can be closed.
  if (lease) (*lease)->close();
  // The result is true on every return; failures are visible only in the log.
  return true;
}
