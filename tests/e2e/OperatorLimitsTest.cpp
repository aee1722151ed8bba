// The operator commands at their limits: many writers of one new setting at
// once, a result of hundreds of megabytes, a standard output that takes
// nothing. Run against the built executable and the embedded demo database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/DemoDatabase.h"
#include "e2e/ServiceFolder.h"
#include "support/TestServer.h"

using namespace e2e;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OperatorLimits : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(provideStartableConfiguration(folder)); }
  ServiceFolder folder;
};

// The settings table has no unique key, and --set probes before it inserts.
// Six processes setting one new name at once, twenty times over: one row
// per name, and every exit tells the truth (OK, or committed and then
// overwritten by a later one of the six).
TEST_F(OperatorLimits, ConcurrentSetsOfANewNameLeaveOneRow) {
  constexpr int kProcesses = 6, kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "NOVO_" + std::to_string(round);
    std::vector<RunResult> results(kProcesses);
    std::vector<std::thread> runs;
    for (int p = 0; p < kProcesses; ++p)
      runs.emplace_back([&, p] { results[p] = folder.run({"--set", name, "valor " + std::to_string(p)}); });
    for (std::thread& run : runs) run.join();
    for (int p = 0; p < kProcesses; ++p) {
      const RunResult& r = results[p];
      SCOPED_TRACE(name + " by process " + std::to_string(p));
      if (r.exitCode == 0) {
        EXPECT_EQ(r.out, "OK: " + name + " saved and read back.\n");
      } else {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(contains(r.err, "FAILED: " + name + " was committed but") && contains(r.err, "\"valor "))
            << r.err;
      }
    }
  }
  RunResult rows = folder.run({"--sql", "select cbd_dsc, count(*) from cbd_configuracoesBD "
                                        "where cbd_dsc starting with 'NOVO_' group by 1 having count(*) <> 1"});
  EXPECT_EQ(rows.exitCode, 0) << rows.err;
  EXPECT_EQ(rows.out, "CBD_DSC\tCOUNT\n");
  EXPECT_EQ(folder.run({"--sql", "select count(*) from cbd_configuracoesBD where cbd_dsc starting with 'NOVO_'"}).out,
            "COUNT\n" + std::to_string(kRounds) + "\n");
}

// --sql prints only after the commit, yet its memory does not grow with the
// result: 400,000 rows of 1 KB (over 400 MB) against one row of the same
// shape, each measured as the process's peak resident size.
TEST_F(OperatorLimits, SqlMemoryDoesNotGrowWithTheResult) {
  auto rows = [](int thousands) {
    return "with recursive a (n) as (select 1 from rdb$database union all select n + 1 from a where n < 1000), "
           "b (m) as (select 1 from rdb$database union all select m + 1 from b where m < " +
           std::to_string(thousands) + ") select a.n, b.m, rpad('', 1000, 'x') as payload from a cross join b" +
           (thousands == 0 ? " where a.n = 1 and b.m = 1" : "");
  };
  // A sanitizer build keeps freed memory in quarantine; a small one keeps
  // the figures about the program.
  std::map<std::string, std::string> env;
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env["ASAN_OPTIONS"] = std::string(asan) + ":quarantine_size_mb=4";
  RunResult small = folder.runTo("/dev/null", {"--sql", rows(0)}, env);
  ASSERT_EQ(small.exitCode, 0) << small.err;
  // Counted first: the whole output, header included, reached stdout.
  RunResult counted = folder.run({"--sql", "select count(*), sum(char_length(payload) + char_length(n) + "
                                           "char_length(m) + 3) from (" + rows(400) + ")"});
  ASSERT_EQ(counted.exitCode, 0) << counted.err;
  // Slow under a sanitizer: given the time the whole test may take.
  RunResult large = folder.runTo("/dev/null", {"--sql", rows(400)}, env, std::chrono::seconds(150));
  ASSERT_EQ(large.exitCode, 0) << large.err;
  EXPECT_EQ(counted.out.substr(0, counted.out.find('\t', 6)), "COUNT\tSUM\n400000");
  long growthKb = large.peakResidentKb - small.peakResidentKb;
  std::cout << "--sql peak resident size: " << small.peakResidentKb / 1024 << " MB for one row, "
            << large.peakResidentKb / 1024 << " MB for 400,000 rows of 1 KB\n";
  EXPECT_LT(growthKb, 64 * 1024);
  // The unnamed spool file leaves nothing in the temporary folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path("temp")));
}

// A standard output that takes nothing (/dev/full) is a failure of every
// command, with the reason; when the work was done and committed, the
// message says so and that only the output was lost.
TEST_F(OperatorLimits, LostOutputIsAFailure) {
  testing_support::TestServer server(testing_support::ServerOptions{});
  struct Case {
    std::vector<std::string> args;
    std::string inErr;
  } cases[] = {
      {{"--help"}, "FAILED: the answer was lost (the standard output cannot be written: No space left on device)"},
      {{"--check"}, "FAILED: the service can start, but the answer was lost"},
      {{"--get", "CIDADE"}, "FAILED: CIDADE was read, but the answer was lost"},
      {{"--set", "PERDIDO", "salvo"},
       "FAILED: PERDIDO was saved, committed and read back, but the answer was lost (the standard output cannot be "
       "written: No space left on device); only the output was lost."},
      {{"--sql", "update cbd_configuracoesBD set cbd_vlr = 'Lavras' where cbd_dsc = 'CIDADE'"},
       "FAILED: the statement ran and was committed, but its output was lost"},
      {{"--sql", "select * from cbd_configuracoesBD"}, "only the output was lost"},
      {{"--post", server.url("/form")}, "FAILED: the form was delivered to " + server.url("/form") +
                                            ", but the answer was lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult r = folder.runTo("/dev/full", c.args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(contains(r.err, c.inErr)) << r.err;
  }
  // What was committed stays committed.
  EXPECT_EQ(folder.run({"--get", "PERDIDO"}).out, "salvo\n");
  EXPECT_EQ(folder.run({"--get", "CIDADE"}).out, "Lavras\n");
}

}  // namespace
