// Throughput of TExecBD::salvar against the floor of writing rows: one
// insert prepared once with the raw client API and executed per row.
// Phases: probe + insert and probe + update, each in one transaction
// committed at its end; and probe + insert committing after every row,
// against a raw insert that commits likewise. Each phase runs beside its own
// floor, alternating, several rounds on fresh tables; the figures printed
// are the medians of the rounds. Beside them, the writer's algorithm done
// with the raw API (a prepared probe, then a prepared insert or update)
// shows how much of a phase's time is the engine's own work.
//
// Usage: bench_salvar [rounds]
#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchDb.h"
#include "db/UMyDB.h"
#include "platform/firebird/Client.h"

namespace {

constexpr int kRows = 20000;
constexpr int kCommittedRows = 1000;  // every commit waits for the disk

void createTable(TMyDB& db, const std::string& name) {
  db.run("create table " + name + " (id integer not null primary key, nome varchar(100), valor double precision)");
}

double salvarPhase(TMyDB& db, const std::string& table, int rows, const std::string& suffix, bool commitEach) {
  return bench::seconds([&] {
    for (int n = 0; n < rows; ++n) {
      std::unique_ptr<TExecBD> w = db.newExecBD();
      w->tabela = table;
      w->campos.emplace_back("id", platform::firebird::Variant(n), true, false);
      w->campos.emplace_back("nome", platform::firebird::Variant("registro " + std::to_string(n) + suffix), false, false);
      w->campos.emplace_back("valor", platform::firebird::Variant(n * 0.5), false, false);
      if (!w->salvar(commitEach)) throw std::runtime_error("salvar failed: " + w->erro);
    }
    if (!commitEach) db.transaction.commit();
  });
}

// The same rows inserted through one prepared statement of the raw API,
// committed at the end or after every row.
double rawInsert(Firebird::IAttachment* att, const std::string& table, int rows, bool commitEach) {
  platform::firebird::Status st;
  // The connection's own transaction kind: read committed, record version, no wait.
  std::vector<unsigned char> tpb = platform::firebird::transactionParameterBlock(platform::firebird::TransactionOptions{});
  auto start = [&] { return platform::firebird::TransactionHandle(att->startTransaction(&st, tpb.size(), tpb.data())); };
  platform::firebird::TransactionHandle tra = start();
  std::string sql = "insert into " + table + " (id, nome, valor) values (?, ?, ?)";
  platform::firebird::StatementHandle stmt(
      att->prepare(&st, tra.get(), 0, sql.c_str(), SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  platform::firebird::MetadataHandle meta(stmt->getInputMetadata(&st));
  std::vector<unsigned char> msg(meta->getMessageLength(&st));
  unsigned off[3], nullOff[3];
  for (unsigned i = 0; i < 3; ++i) {
    off[i] = meta->getOffset(&st, i);
    nullOff[i] = meta->getNullOffset(&st, i);
  }
  auto commit = [&] { tra.finish([&](Firebird::ITransaction* t) { t->commit(&st); }); };
  double secs = bench::seconds([&] {
    for (int n = 0; n < rows; ++n) {
      if (!tra) tra = start();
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
      if (commitEach) commit();
    }
    if (!commitEach) commit();
  });
  if (!tra) tra = start();
  stmt.finish([&](Firebird::IStatement* s) { s->free(&st); });
  commit();
  return secs;
}

// The Part's algorithm at its floor through the raw API: a prepared probe
// run as a cursor (open, fetch, close), then a prepared insert or update,
// in one transaction committed at the end.
double rawProbeWrite(Firebird::IAttachment* att, const std::string& table, int rows, bool update) {
  platform::firebird::Status st;
  std::vector<unsigned char> tpb = platform::firebird::transactionParameterBlock(platform::firebird::TransactionOptions{});
  platform::firebird::TransactionHandle tra(att->startTransaction(&st, tpb.size(), tpb.data()));
  auto prepare = [&](const std::string& sql) {
    return platform::firebird::StatementHandle(
        att->prepare(&st, tra.get(), 0, sql.c_str(), SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  };
  platform::firebird::StatementHandle probe = prepare("select 1 from " + table + " where id = ?");
  platform::firebird::StatementHandle write = prepare(update ? "update " + table + " set nome = ?, valor = ? where id = ?"
                                             : "insert into " + table + " (nome, valor, id) values (?, ?, ?)");
  platform::firebird::MetadataHandle probeIn(probe->getInputMetadata(&st)), probeOut(probe->getOutputMetadata(&st));
  platform::firebird::MetadataHandle writeIn(write->getInputMetadata(&st));
  std::vector<unsigned char> probeMsg(probeIn->getMessageLength(&st)), row(probeOut->getMessageLength(&st));
  std::vector<unsigned char> msg(writeIn->getMessageLength(&st));
  unsigned off[3], nullOff[3];
  for (unsigned i = 0; i < 3; ++i) {
    off[i] = writeIn->getOffset(&st, i);
    nullOff[i] = writeIn->getNullOffset(&st, i);
  }
  unsigned probeOff = probeIn->getOffset(&st, 0), probeNull = probeIn->getNullOffset(&st, 0);
  int64_t found = 0;
  double secs = bench::seconds([&] {
    for (int n = 0; n < rows; ++n) {
      int32_t id = n;
      std::memcpy(&probeMsg[probeOff], &id, 4);
      std::memset(&probeMsg[probeNull], 0, 2);
      platform::firebird::ResultSetHandle rs(probe->openCursor(&st, tra.get(), probeIn.get(), probeMsg.data(), probeOut.get(), 0));
      if (rs->fetchNext(&st, row.data()) == Firebird::IStatus::RESULT_OK) ++found;
      rs.finish([&](Firebird::IResultSet* r) { r->close(&st); });
      std::string nome = "registro " + std::to_string(n) + (update ? " (alterado)" : "");
      double valor = n * 0.5;
      uint16_t len = static_cast<uint16_t>(nome.size());
      std::memcpy(&msg[off[0]], &len, 2);
      std::memcpy(&msg[off[0] + 2], nome.data(), len);
      std::memcpy(&msg[off[1]], &valor, 8);
      std::memcpy(&msg[off[2]], &id, 4);
      for (unsigned nOff : nullOff) std::memset(&msg[nOff], 0, 2);
      write->execute(&st, tra.get(), writeIn.get(), msg.data(), nullptr, nullptr);
    }
    // The commit writes the phase's pages, as it does at the end of a
    // salvar phase.
    tra.finish([&](Firebird::ITransaction* t) { t->commit(&st); });
  });
  if (found != (update ? rows : 0)) throw std::runtime_error("the raw probe found " + std::to_string(found) + " rows");
  probe.finish([&](Firebird::IStatement* s) { s->free(&st); });
  write.finish([&](Firebird::IStatement* s) { s->free(&st); });
  return secs;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Phase {
  std::vector<double> secs, ratios;
  void add(double phaseSecs, double floorSecs) {
    secs.push_back(phaseSecs);
    ratios.push_back(phaseSecs / floorSecs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  bench::ScratchDb scratch;
  TMyDB db(":" + scratch.path(), "SYSDBA", "", scratch.folder());
  platform::firebird::AttachmentHandle raw = bench::rawAttach(scratch.path());
  Phase rawFloor, rawEachFloor, insert, update, each, rawProbeInsert, rawProbeUpdate;
  for (int r = 0; r < rounds; ++r) {
    std::string n = std::to_string(r);
    for (const char* t : {"salvar_rows", "salvar_each", "raw_a", "raw_b", "raw_c", "raw_d", "raw_e", "raw_probe"}) createTable(db, t + n);
    db.releaseStatements();  // as the service's loop would before the rounds

    // Each pair runs in turns, floor first in even rounds, so that neither
    // side always meets the machine's state the other one left.
    bool floorFirst = r % 2 == 0;
    double floorA, insertSecs, floorB, updateSecs, floorC, eachSecs;
    // The algorithm's own floor beside the same raw inserts.
    double probeFloorA, probeInsertSecs, probeFloorB, probeUpdateSecs;
    auto pair = [&](double& floor, auto floorRun, double& phase, auto phaseRun) {
      if (floorFirst) floor = floorRun();
      phase = phaseRun();
      if (!floorFirst) floor = floorRun();
    };
    pair(floorA, [&] { return rawInsert(raw.get(), "raw_a" + n, kRows, false); }, insertSecs,
         [&] { return salvarPhase(db, "salvar_rows" + n, kRows, "", false); });
    pair(floorB, [&] { return rawInsert(raw.get(), "raw_b" + n, kRows, false); }, updateSecs,
         [&] { return salvarPhase(db, "salvar_rows" + n, kRows, " (alterado)", false); });
    pair(floorC, [&] { return rawInsert(raw.get(), "raw_c" + n, kCommittedRows, true); }, eachSecs,
         [&] { return salvarPhase(db, "salvar_each" + n, kCommittedRows, "", true); });
    pair(probeFloorA, [&] { return rawInsert(raw.get(), "raw_d" + n, kRows, false); }, probeInsertSecs,
         [&] { return rawProbeWrite(raw.get(), "raw_probe" + n, kRows, false); });
    pair(probeFloorB, [&] { return rawInsert(raw.get(), "raw_e" + n, kRows, false); }, probeUpdateSecs,
         [&] { return rawProbeWrite(raw.get(), "raw_probe" + n, kRows, true); });
    rawProbeInsert.add(probeInsertSecs, probeFloorA);
    rawProbeUpdate.add(probeUpdateSecs, probeFloorB);
    rawFloor.add(floorA, floorA);
    rawEachFloor.add(floorC, floorC);
    insert.add(insertSecs, floorA);
    update.add(updateSecs, floorB);
    each.add(eachSecs, floorC);
  }

  std::printf("rows per phase                 %8d (commit per row: %d), rounds %d, medians\n", kRows, kCommittedRows,
              rounds);
  std::printf("raw prepared insert            %8.0f rows/s\n", kRows / median(rawFloor.secs));
  std::printf("salvar, probe + insert         %8.0f rows/s   %.1fx the raw insert's time (goal <= 2.0)\n",
              kRows / median(insert.secs), median(insert.ratios));
  std::printf("salvar, probe + update         %8.0f rows/s   %.1fx the raw insert's time (goal <= 2.0)\n",
              kRows / median(update.secs), median(update.ratios));
  std::printf("raw probe + insert              %8.0f rows/s   %.1fx the raw insert's time (the algorithm's floor)\n",
              kRows / median(rawProbeInsert.secs), median(rawProbeInsert.ratios));
  std::printf("raw probe + update              %8.0f rows/s   %.1fx the raw insert's time (the algorithm's floor)\n",
              kRows / median(rawProbeUpdate.secs), median(rawProbeUpdate.ratios));
  std::printf("raw prepared insert, commit per row %5.0f rows/s\n", kCommittedRows / median(rawEachFloor.secs));
  std::printf("salvar, commit per row         %8.0f rows/s   %.1fx the raw insert's time (goal <= 2.0)\n",
              kCommittedRows / median(each.secs), median(each.ratios));
  return 0;
}
