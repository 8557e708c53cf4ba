// The cancellation report on a site with a million WIP history rows: a year of transactions on
// 99,991 lots (ten each), one in a hundred a scrap cancellation with its reason row, Lot_Scrap change
// and cancelled scrap, beside the reason rows, attribute changes and scraps of other transactions.
// The rows reported also cost the site's checks of their lots (read in the same statement). On
// SQLite; on PostgreSQL when MES_TEST_POSTGRESQL names a server (scripts/pg-server run ...).
//
// Floor, timed in the same run: one pass over the WIP history that no index can serve (what any
// report without its index costs). The rows printed at the end give each report's time as a share
// of that floor.
#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

#include "PairedReport.h"
#include "SiteDatabaseFile.h"
#include "cancellations/CancellationReport.h"
#include "meslib/MesLibrary.h"

namespace {

// The million history rows, made by each engine itself; times run from 2026-01-01 in steps of 31
// seconds (a year).
constexpr const char* SqliteHistory = R"SQL(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, COMMENTS, TXN_TIME)
SELECT 'LOT-' || (i % 99991),
       CASE WHEN i % 100 = 0 THEN 'OV_CancelScrap' ELSE 'OV_SingleMoveIn' END,
       'op' || (i % 7),
       printf('%s.%028d.021.0001.++++++++++++++++WS%02d.1234+', CASE WHEN i % 100 = 0 THEN '051' ELSE '003' END,
              i, i % 13),
       CASE WHEN i % 100 = 0 THEN 'CS0' || (1 + i % 3) ELSE NULL END,
       'description', 'comment ' || i,
       datetime('2026-01-01 00:00:00', '+' || (i * 31) || ' seconds')
FROM n;
)SQL";

constexpr const char* PostgresqlHistory = R"SQL(
BEGIN;
INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, COMMENTS, TXN_TIME)
SELECT 'LOT-' || (i % 99991),
       CASE WHEN i % 100 = 0 THEN 'OV_CancelScrap' ELSE 'OV_SingleMoveIn' END,
       'op' || (i % 7),
       CASE WHEN i % 100 = 0 THEN '051' ELSE '003' END || '.' || lpad(i::text, 28, '0') ||
         '.021.0001.++++++++++++++++WS' || lpad((i % 13)::text, 2, '0') || '.1234+',
       CASE WHEN i % 100 = 0 THEN 'CS0' || (1 + i % 3) ELSE NULL END,
       'description', 'comment ' || i,
       to_char(timestamp '2026-01-01 00:00:00' + i * 31 * interval '1 second', 'YYYY-MM-DD HH24:MI:SS')
FROM generate_series(1, 1000000) AS i;
)SQL";

// The rest from the history, in SQL both engines take.
constexpr const char* SiteData = R"SQL(
INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS)
SELECT GROUPHISTKEY, COALESCE(REASON_CODE, 'MV01'), COMMENTS FROM FW_WIP_HISTORY WHERE HISTORY_ID % 5 = 0;
INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID, TXN_TIME)
SELECT LOTID, CASE WHEN RULE_NAME = 'OV_CancelScrap' THEN 'Lot_Scrap' ELSE 'Priority' END, 'Y', 'N', USER_NAME,
       HISTORY_ID, TXN_TIME
FROM FW_WIP_HISTORY WHERE HISTORY_ID % 10 = 0;
INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE, DELETEFLAG, GROUPHISTKEY_CANCEL,
                       CANCELDATE, CANCELUSER)
SELECT LOTID, TXN_TIME, 'op9', 1, 'SC01', 'Y', GROUPHISTKEY, TXN_TIME, USER_NAME
FROM FW_WIP_HISTORY WHERE RULE_NAME = 'OV_CancelScrap';
INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE)
SELECT 'LOT-' || (HISTORY_ID * 5), '2026-06-01 08:00:00', 'op9', 2, 'SC02' FROM FW_WIP_HISTORY WHERE HISTORY_ID <= 20000;
INSERT INTO MES_Reason_Code (ReasonCategory, ReasonCode, Description_Chi, Description_Eng) VALUES
  ('OV_CancelScrap', 'CS01', '误判报废，复判合格', 'Scrapped by misjudgement, passed review'),
  ('OV_CancelScrap', 'CS02', '复检合格，可继续生产', 'Passed re-inspection, may continue'),
  ('OV_CancelScrap', 'CS03', '客户同意让步接收', 'Accepted under customer concession');
COMMIT;
ANALYZE;
)SQL";

struct Site {
  test_support::SiteDatabaseFile file;
  com::Ref<host::MesDatabase> db;
  Site() {
    const bool server = test_support::SiteDatabaseFile::onPostgresql();
    std::fprintf(stderr, "making a site with 1,000,000 WIP history rows on %s...\n",
                 server ? "PostgreSQL" : "SQLite");
    file.runScript(std::string(server ? PostgresqlHistory : SqliteHistory) + SiteData);
    file.use();
    db = meslib::createMesDatabase();
    std::string message;
    if (!db->Connect(message, false)) std::fprintf(stderr, "cannot connect: %s\n", message.c_str());
  }
};

Site& site() {
  static Site s;
  return s;
}

void report(benchmark::State& state, const meshost::ReportFilter& filter) {
  Site& s = site();
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = meshost::cancellationReport(meshost::LotStore(s.db), filter).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void ReportOneDay(benchmark::State& state) {
  report(state, {meshost::lowerTimeBound("2026-07-01"), meshost::upperTimeBound("2026-07-01"), {}, {}, {}});
}
BENCHMARK(ReportOneDay)->Unit(benchmark::kMillisecond);

void ReportOneMonthOneUser(benchmark::State& state) {
  report(state,
         {meshost::lowerTimeBound("2026-07-01"), meshost::upperTimeBound("2026-07-31"), "op3", {}, {}});
}
BENCHMARK(ReportOneMonthOneUser)->Unit(benchmark::kMillisecond);

void ReportOneLot(benchmark::State& state) {
  report(state, {{}, {}, {}, {}, "LOT-500"});
}
BENCHMARK(ReportOneLot)->Unit(benchmark::kMillisecond);

// The floor: one pass over all million history rows.
void FloorScanOfTheHistory(benchmark::State& state) {
  Site& s = site();
  for (auto _ : state) {
    auto rs = s.db->OpenRecordset("SELECT COUNT(*) FROM FW_WIP_HISTORY WHERE COMMENTS = ?", {"none"});
    benchmark::DoNotOptimize(rs->Field(0).toInteger());
  }
}
BENCHMARK(FloorScanOfTheHistory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::PairedReport report;
  benchmark::RunSpecifiedBenchmarks(&report);
  benchmark::Shutdown();
  const double floor = report.ms("FloorScanOfTheHistory");
  const std::pair<const char*, const char*> rows[] = {
      {"ReportOneDay", "report of one day's cancellations on 1,000,000 history rows"},
      {"ReportOneMonthOneUser", "report of one user's cancellations in a month on 1,000,000 history rows"},
      {"ReportOneLot", "report of one lot's cancellations on 1,000,000 history rows"},
  };
  for (const auto& [name, what] : rows) {
    const double ms = report.ms(name);
    const char* engine = test_support::SiteDatabaseFile::onPostgresql() ? "PostgreSQL" : "SQLite";
    bench::printRow(std::string(what) + " (" + engine + "), against one scan of the history",
                    bench::ratio(ms, floor), "<= 0.50x",
                    bench::milliseconds(ms) + " against " + bench::milliseconds(floor));
  }
  return 0;
}
