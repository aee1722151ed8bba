#include "db/UExecBD.h"

#include <exception>

#include "log/ProcessLog.h"
#include "db/NumberText.h"
#include "db/WriterTexts.h"
#include "platform/firebird/Error.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Transaction.h"

namespace {

// Removes every occurrence in one left-to-right pass (what the removal
// joins together stays: "uppupperer" keeps one "upper").
void eraseAll(std::string& text, const std::string& what) {
  size_t from = text.find(what);
  if (from == std::string::npos) return;  // the usual name: nothing to copy
  std::string out(text, 0, from);
  for (size_t pos; (pos = text.find(what, from)) != std::string::npos; from = pos + what.size())
    out.append(text, from, pos - from);
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

std::vector<intptr_t> databaseCodes(const std::exception& e) {
  auto* error = dynamic_cast<const platform::firebird::Error*>(&e);
  return error ? error->codes() : std::vector<intptr_t>{};
}

void commitIfActive(platform::firebird::Query& query) {
  platform::firebird::Transaction& t = query.transaction();
  if (t.inTransaction()) t.commit();
}

// The statement of `text` on the writer's database; without a database the
// writer's first use fails.
platform::firebird::StatementCache::Lease leaseOn(platform::firebird::Database* database, const std::string& text) {
  if (!database) throw platform::firebird::Error("The query has no database");
  return platform::firebird::leaseStatement(*database, text);
}

}  // namespace

std::stringstream& FieldStream::get() {
  // Writing to a stream that was reset makes a new one, as a caller that
  // gives the field a new stream would.
  if (!stream_) reset(std::make_unique<std::stringstream>());
  return *stream_;
}

TCampoBD::TCampoBD(std::string nome_) : nome(std::move(nome_)) {}

TCampoBD::TCampoBD(std::string nome_, platform::firebird::Variant valor_, bool chave_, bool avisarNaInclusao_)
    : TCampoBD(std::move(nome_)) {
  valor = std::move(valor_);
  chave = chave_;
  avisarNaInclusao = avisarNaInclusao_;
}

std::string TCampoBD::getNomeParametro() const {
  std::string p = nome;
  eraseAll(p, "upper");
  eraseAll(p, "(");
  eraseAll(p, ")");
  return p;
}

std::string TExecBD::montarWhere() const {
  std::string out;
  for (const TCampoBD& c : campos) {
    if (!c.chave) continue;
    if (!out.empty()) out += " and ";
    if (isFloat(c.valor.asText()))
      out += c.nome + " = :" + c.getNomeParametro();
    else
      out += "upper(" + c.nome + ") = upper(:" + c.getNomeParametro() + ")";
  }
  return out;
}

std::string TExecBD::montarInsert() const {
  std::string nomes, valores;
  for (const TCampoBD& c : campos) {
    if (!nomes.empty()) {
      nomes += ", ";
      valores += ", ";
    }
    nomes += c.nome;
    valores += ":" + c.nome;
  }
  return " insert into " + tabela + "(" + nomes + ") values (" + valores + ");";
}

std::string TExecBD::montarUpdate() const {
  std::string out = " update " + tabela + " set";
  bool first = true;
  for (const TCampoBD& c : campos) {
    if (c.chave) continue;
    if (!first) out += ", ";
    out += " " + c.nome + " = :" + c.nome;
    first = false;
  }
  return out + " where " + montarWhere();
}

std::string TExecBD::montarConsulta() const { return " select 1 from " + tabela + " where " + montarWhere(); }

bool TExecBD::salvar(bool commit) {
  // A failing write to the writer's log is no error of salvar: it reaches
  // the caller, after the queries are released.
  std::exception_ptr logFailure;
  std::string prepareError;
  erro.clear();
  erroCodigos.clear();
  try {
    const WriterTexts& texts = writerTextsOf(*this);
    bool inserir;
    {
      // Both statements come prepared from the connection when their texts
      // ran before; a failed one is freed there, and the next call prepares
      // it anew.
      platform::firebird::StatementCache::Lease probe = leaseOn(database, texts.consulta);
      if (!probe->prepared()) probe->prepare();
      for (size_t i = 0; i < campos.size(); ++i)
        if (campos[i].chave) probe->setParam(texts.nomesParametro[i], campos[i].valor);
      probe->open();
      inserir = probe->recordCount() == 0;
      probe->close();
    }
    platform::firebird::StatementCache::Lease lease = leaseOn(database, inserir ? texts.insert : texts.update);
    platform::firebird::Query& write = *lease;
    try {
      if (!write.prepared()) write.prepare();
    } catch (const std::exception& e) {
      // Written now, before the warnings of the fields; salvar goes on.
      // The prepare's message is the reason a caller is told, should salvar
      // fail (the execute prepares again and may succeed after a reconnect).
      prepareError = e.what();
      try {
        if (log) log->write(std::string("TExecBD.salvar() -> Erro: ") + e.what());
      } catch (...) {
        logFailure = std::current_exception();
        throw;
      }
    }
    for (size_t i = 0; i < campos.size(); ++i) {
      TCampoBD& c = campos[i];
      const std::string& parametro = texts.nomesParametro[i];
      if (inserir && c.chave && c.avisarNaInclusao) writeLog("ver isso aqui. TExecBD.salvar()");
      if (c.tipo == 1) {
        write.setParam(parametro, c.valor);
      } else if (c.tipo == 2) {
        if (c.stream.made())
          write.setParamBlob(parametro, *c.stream);
        else if (c.stream)
          write.setParam(parametro, platform::firebird::Variant(std::string()));  // the empty stream
        else
          write.setParamNull(parametro);
      }
    }
    write.execute();
    if (commit) commitIfActive(write);
    return true;
  } catch (const std::exception& e) {
    if (logFailure) std::rethrow_exception(logFailure);
    erro = prepareError.empty() ? e.what() : prepareError;
    erroCodigos = databaseCodes(e);
    if (log) log->write(std::string("TExecBD.salvar() -> Erro: ") + e.what());
    return false;
  }
}

bool TExecBD::executar(bool commit) {
  erro.clear();
  erroCodigos.clear();
  try {
    platform::firebird::StatementCache::Lease query = leaseOn(database, sql);
    query->execute();
    if (commit) commitIfActive(*query);
    return true;
  } catch (const std::exception& e) {
    erro = e.what();
    erroCodigos = databaseCodes(e);
  }
  if (log) log->write("TExecBD.executar() -> Erro: " + erro);
  return false;
}
