#include "db/UPesquisaBD.h"

#include <cstdio>
#include <stdexcept>

#include "config/ProcessLog.h"
#include "platform/TextCase.h"
#include "platform/firebird/Provider.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/StatementCache.h"

namespace {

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
      if (p[1] == '\0') tokens.emplace_back();
      do ++p;
      while (isBlank(*p));
    }
  }
  return tokens;
}

std::string nomeProvedor(const platform::LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "dspAux%02d%02d%04d%02d%02d%02d%03d", t.day, t.month, t.year, t.hour, t.minute,
                t.second, t.millisecond);
  return buf;
}

std::string TCondicaoBD::getNomeParametro() const {
  std::vector<std::string> tokens = dividirPorPonto(campo);
  std::string base = tokens.size() >= 2 ? tokens[1] : campo;
  std::string out;
  for (char c : base)
    if (c != ')') out += c;
  return out;
}

bool TCondicaoBD::isBetween() const { return platform::upperAscii(operador) == "BETWEEN"; }
bool TCondicaoBD::isIn() const { return platform::upperAscii(operador) == "IN"; }

std::string TCondicaoBD::nomeElementoIn(size_t index) const {
  return getNomeParametro() + "1_" + std::to_string(index + 1);
}

std::string TCondicaoBD::getTexto() const {
  if (!expressao.empty()) return expressao;
  std::string base = getNomeParametro();
  if (isBetween()) return campo + " between :" + base + "1 and :" + base + "2";
  if (isIn()) {
    std::string text = campo + " in (";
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
      lines.push_back(i == 0 ? "" : " and ");
      lines.push_back(condicoes[i].getTexto());
    }
  }
  if (!agrupamentos.empty()) {
    std::string grupos = joinNonEmpty(agrupamentos);
    if (!grupos.empty()) lines.push_back("group by " + grupos);
  }
  if (!ordens.empty()) {
    const TOrdemBD* escolhida = getOrdem();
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
  // when the text ran before; until the text is known, a query without one.
  fb::StatementCache::Lease lease = fb::leaseStatement(database, "");

  // Statement step: its errors are reported and the open step still runs.
  try {
    if (!sql.empty()) {
      lease = fb::leaseStatement(database, sql);
    } else {
      lease = fb::leaseStatement(database, montarSQL());
      fb::Query& query = *lease;
      if (!condicoes.empty()) {
        if (!query.prepared()) query.prepare();
        for (const TCondicaoBD& c : condicoes) {
          if (!c.expressao.empty()) continue;
          if (c.isIn()) {
            for (size_t k = 0; k < c.contagemIn(); ++k) query.setParam(c.nomeElementoIn(k), c.elementoIn(k));
            continue;
          }
          query.setParam(c.getNomeParametro() + "1", c.valor1);
          if (c.isBetween()) query.setParam(c.getNomeParametro() + "2", c.valor2);
        }
      }
    }
  } catch (const std::exception& e) {
    lease.discard();
    writeLog("Foi encontrado um erro durante a pesquisa.\rSQL: " + lease->sql() + "\rErro: " + e.what());
  }

  fb::Query& query = *lease;
  {
    std::string nome = nomeProvedor(platform::localNow());
    fb::Provider provider(nome, query);
    resultado.setProviderName(nome);  // open() drops the rows of an earlier run
    try {
      resultado.open();
    } catch (const std::exception& e) {
      lease.discard();
      writeLog(std::string("TPesquisaBD.executar() -> Erro: ") + e.what());
    }
  }

  if (!resultado.active()) {
    resultado.copyFieldDefs(query);
    resultado.createDataSet();
  }
  query.close();
  return true;
}
