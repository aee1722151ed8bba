// SelectSQL of 100000 rows of six columns (integer, bigint, double
// precision, varchar(100), timestamp, short text blob; the texts in columns
// of charset NONE holding Windows-1252 bytes, as in the laboratory's
// database, so that the connection converts every accented text), against
//  - the floor: the same rows fetched with the raw client API, touching
//    only the buffers (and reading each blob into a reused buffer);
//  - Perl DBI with DBD::Firebird doing fetchall_arrayref.
// Goals: SelectSQL at most 1.1x the floor, faster than Perl, and the held
// dataset at most 1.2x the raw size of the data. A line between them reads
// every field as a value without storing it: the part of SelectSQL's time
// spent decoding rows, apart from the part spent storing them. Both sides use the
// connection's default character set, WIN1252. A second, shorter run reads
// the same rows from UTF8 columns, which the server transliterates.
#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchDb.h"
#include "config/EnvironmentSettings.h"
#include "db/UMyDB.h"
#include "platform/FileSystem.h"
#include "platform/firebird/Client.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

namespace {

constexpr int kRows = 100000;
std::string selectFrom(const std::string& table) { return "select i, g, d, v, ts, tb from " + table; }

std::string varcharOf(int n) { return "cliente " + std::to_string(n) + std::string(n % 60, 'x'); }
std::string noteOf(int n) { return "observação do registro " + std::to_string(n); }

// Creates and fills the table with texts of that character set; answers the
// raw size of the data in bytes.
size_t fill(const std::string& path, const std::string& table, const std::string& charset) {
  platform::firebird::Database db(path, {"user_name=SYSDBA"});
  platform::firebird::Transaction& tr = db.defaultTransaction();
  platform::firebird::Query q(db);
  q.setSQL("create table " + table + " (i integer, g bigint, d double precision, v varchar(100) character set " +
           charset + ", ts timestamp, tb blob sub_type text character set " + charset + ")");
  q.execute();
  tr.commit();
  q.setSQL("insert into " + table + " values (:i, :g, :d, :v, :ts, :tb)");
  q.prepare();
  size_t raw = 0;
  for (int n = 0; n < kRows; ++n) {
    std::string v = varcharOf(n), tb = noteOf(n);
    q.setParam("i", n);
    q.setParam("g", int64_t{n} * 1000003);
    q.setParam("d", n * 0.25);
    q.setParam("v", v);
    q.setParam("ts", platform::firebird::TimeStamp{platform::firebird::dateFromDays(58000 + n % 3000), {n % 24, n % 60, n % 60, 0}});
    q.setParam("tb", tb);
    q.execute();
    raw += 4 + 8 + 8 + v.size() + 8 + tb.size();
  }
  tr.commit();
  return raw;
}

// The floor: raw client API, every row fetched and its buffers touched.
// The connection character set of every measured side, read once.
const std::string& charset() {
  static const std::string value = readEnvironmentSettings().databaseCharset;
  return value;
}

int64_t floorFetch(const std::string& path, const std::string& select) {
  platform::firebird::AttachmentHandle att = bench::rawAttach(path, charset().c_str());
  platform::firebird::Status st;
  // The connection's own transaction kind: read committed, record version, no wait.
  std::vector<unsigned char> tpb = platform::firebird::transactionParameterBlock(platform::firebird::TransactionOptions{});
  platform::firebird::TransactionHandle tra(att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()));
  platform::firebird::StatementHandle stmt(att->prepare(&st, tra.get(), 0, select.c_str(), SQL_DIALECT_V6,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  platform::firebird::MetadataHandle meta(stmt->getOutputMetadata(&st));
  std::vector<unsigned char> row(meta->getMessageLength(&st));
  unsigned off[6];
  for (unsigned i = 0; i < 6; ++i) off[i] = meta->getOffset(&st, i);
  platform::firebird::ResultSetHandle rs(stmt->openCursor(&st, tra.get(), nullptr, nullptr, meta.get(), 0));
  int64_t touched = 0;
  char blobBuffer[32768];
  while (rs->fetchNext(&st, row.data()) == Firebird::IStatus::RESULT_OK) {
    int32_t i;
    int64_t g;
    double d;
    uint16_t vlen;
    ISC_TIMESTAMP ts;
    ISC_QUAD id;
    std::memcpy(&i, &row[off[0]], 4);
    std::memcpy(&g, &row[off[1]], 8);
    std::memcpy(&d, &row[off[2]], 8);
    std::memcpy(&vlen, &row[off[3]], 2);
    std::memcpy(&ts, &row[off[4]], 8);
    std::memcpy(&id, &row[off[5]], 8);
    touched += i + g + static_cast<int64_t>(d) + vlen + ts.timestamp_date + row[off[3] + 2];
    platform::firebird::BlobHandle blob(att->openBlob(&st, tra.get(), &id, 0, nullptr));
    unsigned got = 0;
    while (blob->getSegment(&st, sizeof blobBuffer, blobBuffer, &got) != Firebird::IStatus::RESULT_NO_DATA)
      touched += got + blobBuffer[0];
    blob.finish([&](Firebird::IBlob* b) { b->close(&st); });
  }
  return touched;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each measured side runs right beside a floor run, in turns (the floor
// first in even runs), and the ratio kept is that of the pair: the
// machine's drift between pairs does not reach the ratios.
struct Pairs {
  std::vector<double> floors, sides, ratios;
  template <class Floor, class Side>
  void add(int run, Floor floor, Side side) {
    double floorSecs = 0;
    if (run % 2 == 0) floorSecs = bench::seconds(floor);
    double sideSecs = bench::seconds(side);
    if (run % 2 == 1) floorSecs = bench::seconds(floor);
    floors.push_back(floorSecs);
    sides.push_back(sideSecs);
    ratios.push_back(sideSecs / floorSecs);
  }
};

double perlSeconds(const std::string& path, const std::string& select) {
  std::string script = platform::folderOf(__FILE__) + "bench_selectsql.pl";
  std::string command = "perl '" + script + "' '" + path + "' '" + select + "' '" + charset() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  double secs = -1;
  int rows = 0;
  if (!pipe || std::fscanf(pipe.get(), "%lf %d", &secs, &rows) != 2 || rows != kRows) return -1;
  return secs;
}

}  // namespace

int main() {
  bench::ScratchDb scratch;
  std::printf("filling %d rows ...\n", kRows);
  const std::string kSelect = selectFrom("bench_rows"), kSelectUtf8 = selectFrom("bench_rows_utf8");
  size_t raw = fill(scratch.path(), "bench_rows", "NONE");
  fill(scratch.path(), "bench_rows_utf8", "UTF8");

  double perl = perlSeconds(scratch.path(), kSelect);  // before this process attaches again

  constexpr int kPairs = 7;  // the ratios printed are the medians of the pairs
  Pairs select, read, utf8;
  size_t held = 0, peak = 0, datasetBytes = 0;
  {
    TMyDB myDB(":" + scratch.path(), "SYSDBA", "", scratch.folder(), charset());
    floorFetch(scratch.path(), kSelect);  // warm-up
    auto floorOf = [&](const std::string& sql) {
      return [&, sql] { floorFetch(scratch.path(), sql); };
    };
    for (int run = 0; run < kPairs; ++run) {
      size_t before = bench::heapInUse();
      std::unique_ptr<platform::firebird::MemDataset> ds;
      select.add(run, floorOf(kSelect), [&] { ds = myDB.SelectSQL(kSelect); });
      if (ds->recordCount() != kRows) {
        std::printf("SelectSQL returned %lld rows\n", static_cast<long long>(ds->recordCount()));
        return 1;
      }
      held = bench::heapInUse() - before;
      datasetBytes = ds->memoryBytes();
    }
    // The same rows read field by field as values and dropped: what
    // SelectSQL costs before it stores anything.
    for (int run = 0; run < kPairs; ++run)
      read.add(run, floorOf(kSelect), [&] {
        platform::firebird::Query q(myDB.database);
        q.setSQL(kSelect);
        int64_t nulls = 0;
        platform::firebird::Variant value;
        for (q.open(); !q.eof(); q.next())
          for (int i = 0; i < q.fieldCount(); ++i) {
            q.fieldInto(i, value);
            nulls += value.isNull();
          }
        q.unprepare();
        return nulls;
      });
    // Peak while a dataset is built (the previous one already freed).
    size_t before = bench::heapInUse();
    peak = bench::peakHeapDuring([&] { myDB.SelectSQL(kSelect); }) - before;

    for (int run = 0; run < 3; ++run)
      utf8.add(run, floorOf(kSelectUtf8), [&] { myDB.SelectSQL(kSelectUtf8); });
  }

  std::printf("connection character set   %s (NONE columns holding Windows-1252 bytes)\n",
              charset().c_str());
  std::printf("raw data size            %10.1f MB\n", raw / 1e6);
  std::printf("pairs                    %10d, medians\n", kPairs);
  std::printf("floor (raw client API)   %10.3f s\n", median(select.floors));
  std::printf("every field read, no dataset %6.3f s   ratio to floor %.2f\n", median(read.sides), median(read.ratios));
  std::printf("SelectSQL                %10.3f s   ratio to floor %.2f (goal <= 1.10)\n", median(select.sides),
              median(select.ratios));
  if (perl > 0)
    std::printf("Perl DBI fetchall        %10.3f s   SelectSQL/Perl %.2f (goal < 1.00)\n", perl,
                median(select.sides) / perl);
  else
    std::printf("Perl DBI fetchall        not available\n");
  std::printf("dataset storage          %10.1f MB   ratio to raw %.2f\n", datasetBytes / 1e6,
              static_cast<double>(datasetBytes) / raw);
  std::printf("heap held by the dataset %10.1f MB   ratio to raw %.2f\n", held / 1e6,
              static_cast<double>(held) / raw);
  std::printf("peak heap of SelectSQL   %10.1f MB   ratio to raw %.2f (goal <= 1.20)\n", peak / 1e6,
              static_cast<double>(peak) / raw);
  std::printf("UTF8 columns, transliterated by the server:\n");
  std::printf("floor (raw client API)   %10.3f s\n", median(utf8.floors));
  std::printf("SelectSQL                %10.3f s   ratio to floor %.2f\n", median(utf8.sides), median(utf8.ratios));
  return 0;
}
