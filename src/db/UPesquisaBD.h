#pragma once
// Query builder: runs one SELECT and leaves every row in `resultado`.
//
// With `sql` set, that text runs unchanged and nothing is bound. Otherwise
// the statement is built from the clause fields (montarSQL) and every
// condition's value travels as a named parameter.
//
// IN conditions: the list is `valores` (or, when that is empty, the single
// value `valor1`). With base name B (getNomeParametro) the condition reads
// `campo in (:B1_1, :B1_2, ...)`, one parameter per element, and executar
// binds element k to B1_k. Values are never written into the text.
//
// Failures are written to the service log and executar goes on; only an
// empty result without columns (the statement never compiled) leaves it as
// an exception. The rows go from the query straight into `resultado`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/firebird/Database.h"
#include "platform/firebird/MemDataset.h"
#include "platform/firebird/Variant.h"

class TCondicaoBD {
 public:
  std::string campo;
  std::string operador;
  platform::firebird::Variant valor1;
  platform::firebird::Variant valor2;
  std::string expressao;
  std::vector<platform::firebird::Variant> valores;  // the list of an IN condition

  std::string getTexto() const;
  // Base name of the condition's parameters: the second dot-separated token
  // of `campo` (double quotes group, "" is a quote), or `campo` itself when
  // there is no second token; closing parentheses removed.
  std::string getNomeParametro() const;
  bool isBetween() const;
  bool isIn() const;
  // The elements of an IN condition, each with its parameter name.
  size_t contagemIn() const { return valores.empty() ? 1 : valores.size(); }
  const platform::firebird::Variant& elementoIn(size_t index) const { return valores.empty() ? valor1 : valores[index]; }
  std::string nomeElementoIn(size_t index) const;
};

class TOrdemBD {
 public:
  std::string nome;
  std::string texto;
  bool padrao = false;
};

class TPesquisaBD {
 public:
  TPesquisaBD();
  ~TPesquisaBD();
  TPesquisaBD(const TPesquisaBD&) = delete;
  TPesquisaBD& operator=(const TPesquisaBD&) = delete;

  void setDatabase(platform::firebird::Database* db) { database = db; }
  // Runs the statement into `resultado`; always answers true when it returns.
  bool executar();
  // The SELECT of the clause fields, every line ended by CR LF; throws when
  // orderings exist and none is picked.
  std::string montarSQL() const;
  // The ordering montarSQL writes, or none.
  const TOrdemBD* getOrdem() const;

  platform::firebird::Database* database = nullptr;  // not owned
  std::string sql;
  std::string tabelas;
  bool distinto = false;
  std::vector<std::string> campos;
  std::vector<TCondicaoBD> condicoes;
  std::vector<std::string> agrupamentos;
  std::vector<TOrdemBD> ordens;
  std::string ordem;
  int32_t primeiros = 0;
  platform::firebird::MemDataset resultado;
};

// The tokens of a dot-delimited list as getNomeParametro splits `campo`:
// blanks and control characters around a token are skipped and end it, a
// token opened by a double quote runs to the closing one ("" inside is one
// quote), a dot at the very end adds an empty token, a NUL ends the text.
std::vector<std::string> dividirPorPonto(const std::string& text);
