// Throughput of TExecBD::salvar (probe + insert, then probe + update, each
// preparing its statements anew) against the floor of writing rows: one
// insert prepared once with the raw client API and executed per row. All
// work of a phase runs in one transaction committed at its end.
#include <ibase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchDb.h"
#include "db/UMyDB.h"
#include "platform/firebird/Client.h"

namespace {

constexpr int kRows = 20000;

void createTable(TMyDB& db, const std::string& name) {
  db.run("create table " + name + " (id integer not null primary key, nome varchar(100), valor double precision)");
}

double salvarPhase(TMyDB& db, const std::string& suffix) {
  return bench::seconds([&] {
    for (int n = 0; n < kRows; ++n) {
      std::unique_ptr<TExecBD> w = db.newExecBD();
      w->tabela = "salvar_rows";
      w->campos.emplace_back("id", fb::Variant(n), true, false);
      w->campos.emplace_back("nome", fb::Variant("registro " + std::to_string(n) + suffix), false, false);
      w->campos.emplace_back("valor", fb::Variant(n * 0.5), false, false);
      if (!w->salvar(false)) throw std::runtime_error("salvar failed");
    }
    db.transaction.commit();
  });
}

// The same rows inserted through one prepared statement of the raw API.
double rawInsert(const std::string& path) {
  fb::AttachmentHandle att = bench::rawAttach(path);
  fb::Status st;
  fb::TransactionHandle tra(att->startTransaction(&st, 0, nullptr));
  fb::StatementHandle stmt(att->prepare(&st, tra.get(), 0, "insert into raw_rows (id, nome, valor) values (?, ?, ?)",
                                        SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  fb::MetadataHandle meta(stmt->getInputMetadata(&st));
  std::vector<unsigned char> msg(meta->getMessageLength(&st));
  unsigned off[3], nullOff[3];
  for (unsigned i = 0; i < 3; ++i) {
    off[i] = meta->getOffset(&st, i);
    nullOff[i] = meta->getNullOffset(&st, i);
  }
  double secs = bench::seconds([&] {
    for (int n = 0; n < kRows; ++n) {
      std::string nome = "registro " + std::to_string(n);
      int32_t id = n;
      double valor = n * 0.5;
      uint16_t len = static_cast<uint16_t>(nome.size());
      std::memcpy(&msg[off[0]], &id, 4);
      std::memcpy(&msg[off[1]], &len, 2);
      std::memcpy(&msg[off[1] + 2], nome.data(), len);
      std::memcpy(&msg[off[2]], &valor, 8);
      for (unsigned nOff : nullOff) std::memset(&msg[nOff], 0, 2);
      stmt->execute(&st, tra.get(), meta.get(), msg.data(), nullptr, nullptr);
    }
    tra.finish([&](Firebird::ITransaction* t) { t->commit(&st); });
  });
  return secs;
}

}  // namespace

int main() {
  bench::ScratchDb scratch;
  double insertSecs, updateSecs;
  {
    TMyDB db(":" + scratch.path(), "SYSDBA", "", scratch.folder());
    createTable(db, "salvar_rows");
    createTable(db, "raw_rows");
    insertSecs = salvarPhase(db, "");
    updateSecs = salvarPhase(db, " (alterado)");
  }
  double rawSecs = rawInsert(scratch.path());

  std::printf("rows per phase                 %8d\n", kRows);
  std::printf("raw prepared insert            %8.0f rows/s\n", kRows / rawSecs);
  std::printf("salvar, probe + insert         %8.0f rows/s   %.1fx the raw insert's time\n", kRows / insertSecs,
              insertSecs / rawSecs);
  std::printf("salvar, probe + update         %8.0f rows/s   %.1fx the raw insert's time\n", kRows / updateSecs,
              updateSecs / rawSecs);
  return 0;
}
