#pragma once
// Insert-or-update writer. salvar writes one row of `tabela` from `campos`:
// a probe on the key fields decides between INSERT and UPDATE. executar
// runs the free statement `sql`. Every value travels as a named parameter;
// table and column names go into the text verbatim. Errors become a false
// answer and a line in `log` when there is one; nothing is rolled back and
// nothing is committed unless asked.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "log/ULog.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Variant.h"

// A field's blob content: an owned byte stream, empty until written. It is
// made on first use, since a new stream costs more than the rest of a field
// and most fields never use theirs. reset() leaves no stream (a tipo 2
// field then binds null); a stream given to reset() takes its place.
class FieldStream {
 public:
  std::stringstream& operator*() { return get(); }
  std::stringstream* operator->() { return &get(); }
  explicit operator bool() const { return present_; }
  void reset(std::unique_ptr<std::stringstream> stream = nullptr) {
    present_ = stream != nullptr;
    stream_ = std::move(stream);
  }
  // Whether anything may have been written: false for a stream never used.
  bool made() const { return stream_ != nullptr; }

 private:
  std::stringstream& get();

  std::unique_ptr<std::stringstream> stream_;
  bool present_ = true;
};

class TCampoBD {
 public:
  explicit TCampoBD(std::string nome);
  TCampoBD(std::string nome, platform::firebird::Variant valor, bool chave, bool avisarNaInclusao);

  // `nome` without "upper" (exact case), "(" and ")".
  std::string getNomeParametro() const;

  int32_t tipo = 1;  // 1: bind valor; 2: bind the content of stream as a blob; else nothing
  std::string nome;
  platform::firebird::Variant valor;
  FieldStream stream;  // blob content for tipo 2; none binds null
  bool chave = false;
  bool avisarNaInclusao = false;
};

class TExecBD {
 public:
  explicit TExecBD(TLog* log = nullptr) : log(log) {}
  TExecBD(const TExecBD&) = delete;
  TExecBD& operator=(const TExecBD&) = delete;

  void setDatabase(platform::firebird::Database* db) { database = db; }
  bool salvar(bool commit);
  bool executar(bool commit);

  std::string montarWhere() const;
  std::string montarInsert() const;
  std::string montarUpdate() const;
  std::string montarConsulta() const;  // the probe: " select 1 from <tabela> where ..."

  platform::firebird::Database* database = nullptr;  // not owned
  std::string tabela;
  std::vector<TCampoBD> campos;
  std::string sql;
  TLog* log;  // not owned; may be none
  // The message of the failure that made the last salvar or executar
  // answer false; empty after a true answer. Callers without a log read
  // the reason here.
  std::string erro;
  // The database's codes of that failure (isc_* numbers), when it came from
  // the database: a caller decides on these, never on the text.
  std::vector<intptr_t> erroCodigos;
};
