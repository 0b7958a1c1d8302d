// Run records: how many records a second each store takes, and how long
// the line manager's summary and Pareto take over one million records.
// The server benchmarks run when STATION_RECORDS_SERVER names a server
// that may be filled with test records (a scratch database).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "records/line_queries.h"
#include "records/pg_db.h"
#include "records/record_paths.h"
#include "records/record_queries.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"

namespace {
// Each benchmark opens a database, either a file in a temporary folder or the server, runs
// MigrateRecords on it, and then saves one prepared record again and again or times a query over
// generated rows. The openers mark the benchmark as skipped and return null when they fail, so
// each BM_ function works only inside an if on the handle. The query benchmarks fill the tables
// before their timed loop, and since the rows stay in the database, later calls find them and go
// straight to timing. The line views add stage rows to those same runs, so the runs have to be
// filled first.
constexpr int kMillion = 1000000;

// Leaves Id unset: SaveRecords gives the record a new one before each save.
RunRecord TypicalRun() {
  RunRecord r;
  r.Station = "line1-a";
  r.ProgramVersion = "3.0";
  r.StartedAt = "2026-12-14T08:00:00.000Z";
  r.EndedAt = "2026-12-14T08:00:06.000Z";
  r.Sequence = kRetestSequenceName;
  r.PartNumber = "DN-2010";
  r.HardwareType = "USB Power";
  r.ChipSerial = "DK0042";
  r.SerialFound = -1;
  r.SerialWritten = 124;
  r.SoftwareVersion = "3.1.0.12";
  r.SelfTest = r.ApplicationId = 1;
  r.FramesSent = r.FramesEchoed = 20500;
  for (const char* title :
       {"Program the USB Interface", "Start & test the board", "Reset & selftest the board",
        "Check the link", "Check the board", "Check the board", "Manual switch check",
        "Set Serial Numner", "Finishing up"}) {
    r.Stages.push_back({title, 300});
  }
  // Sixty lines, from "USB Checked to 0" to "USB Checked to 29500", so that a save carries a log
  // as well as its nine stages.
  for (int i = 0; i < 60; ++i) r.Log.push_back("USB Checked to " + std::to_string(i * 500));
  r.Verdict = verdict::kPassed;
  return r;
}

std::string BenchFolder() {
  const std::string folder =
      (std::filesystem::temp_directory_path() / "station-records-bench").string();
  // Does nothing when the folder is already there, so files from an earlier run stay and can be
  // used again.
  std::filesystem::create_directories(folder);
  return folder;
}

std::unique_ptr<SqlDb> OpenServer(benchmark::State& state) {
  const char* connection = std::getenv(kRecordsServerVariable);
  // An unset variable and an empty one are treated alike: the benchmark is skipped, not run
  // against a default server.
  if (!connection || !*connection) {
    state.SkipWithError("STATION_RECORDS_SERVER is not set");
    return nullptr;
  }
  std::string error;
  auto db = PgDb::Connect(connection, &error);
  // The order matters: the null test comes first, so a failed connection never reaches the
  // dereference, and error holds the text of whichever step failed.
  if (!db || !MigrateRecords(*db, &error)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return db;
}

std::unique_ptr<SqlDb> OpenFile(const std::string& path, benchmark::State& state) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  if (!db || !MigrateRecords(*db, &error)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return db;
}

// The record is built once, outside the timed loop. What is timed is making an id and saving, with
// a fresh id each time so that every save is a new record and not a second save of the same one.
void SaveRecords(SqlDb& db, benchmark::State& state) {
  RecordStore store(db);
  RunRecord r = TypicalRun();
  for (auto _ : state) {
    r.Id = NewRecordId();
    if (!store.Save(r)) state.SkipWithError(store.Error().c_str());
  }
  // Turns the iteration count into the records per second shown in the report.
  state.SetItemsProcessed(state.iterations());
}

void BM_SaveToStationFile(benchmark::State& state) {
  const std::string path = BenchFolder() + "/save.sqlite3";
  // The library may call this function several times while it looks for a suitable iteration
  // count. Removing the file makes each call start from an empty store, so the size left by an
  // earlier call does not affect the timing.
  std::filesystem::remove(path);
  if (auto db = OpenFile(path, state)) SaveRecords(*db, state);
}
// Wall-clock time is what counts here, because a save can wait on the disk and CPU time would
// leave that wait out.
BENCHMARK(BM_SaveToStationFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SaveToServer(benchmark::State& state) {
  if (auto db = OpenServer(state)) SaveRecords(*db, state);
}
// Wall-clock time again: the server's work and the network wait do not show in this process's CPU
// time.
BENCHMARK(BM_SaveToServer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// One million runs over a year: four variants, eight stations, one board
// in five retested, one run in five failed for one of seven reasons.
const char* const kColumns =
    "INSERT INTO runs (id, revision, station, program_version, started_at, ended_at, sequence,"
    " part_number, hardware_type, chip_serial, serial_found, serial_written, serial_no,"
    " software_version, application_id, self_test, frames_sent, frames_echoed, frames_in_error,"
    " verdict, failure_reason, failure_report, failure_label, day, first_test) ";
// The values must keep the order of kColumns. Run x = 10 gets station st2, part DN-2012, verdict
// failed and label "reason 3". Serial numbers are x % 800000 + 1, so runs 1 to 800000 use each
// number once and run 800001 repeats serial 2 from run 1. As 800000 divides by 8, 4 and 5, a
// repeated board keeps its station, part number and verdict.
const char* const kValues =
    "'bench-' || x, 1, 'st' || (x % 8), '3.0', {day} || 'T08:00:00.000Z',"
    " {day} || 'T08:00:06.000Z', 'retest', 'DN-20' || (10 + x % 4), 'USB Power', 'DK0042',"
    " NULL, NULL, (x % 800000) + 1, '3.1.0.12', 1, 1, 20500, 20500, 0,"
    " CASE WHEN x % 5 = 0 THEN 'failed' ELSE 'passed' END, '', '',"
    " CASE WHEN x % 5 = 0 THEN 'reason ' || (x % 7) ELSE '' END, {day},"
    " CASE WHEN x <= 800000 THEN 1 ELSE 0 END";

// Searches from the start after each replacement until no mark is left, so the inserted text must
// not contain "{day}" itself or the loop would not end. The 5 is the length of the mark.
std::string Filled(std::string text, const std::string& day) {
  for (size_t at; (at = text.find("{day}")) != std::string::npos;) text.replace(at, 5, day);
  return text;
}

// Does the filling only when needed. Only an exact count of one million is accepted; any other
// count, such as one left by different test data, leads to deleting all bench- rows and inserting
// them anew, so ids are not inserted twice.
bool FillMillion(SqlDb& db, benchmark::State& state) {
  std::vector<SqlRow> rows;
  if (!db.Query("SELECT COUNT(*) FROM runs WHERE id LIKE 'bench-%'", {}, &rows)) return false;
  if (*rows[0][0] == std::to_string(kMillion)) return true;
  std::string sql;
  // Both branches produce the same x values and days in their own SQL dialect. The day offset x *
  // 365 / 1000000 is an integer division: x = 1 gives 0, 2026-01-01, and x = 500000 gives 182,
  // 2026-07-02. Only x = 1000000 reaches 365, which is 2027-01-01.
  if (db.IsServer()) {
    // Boards 1 to 800000 have their first test in runs 1 to 800000.
    sql = std::string(kColumns) + "SELECT " +
          Filled(kValues, "to_char(date '2026-01-01' + (x * 365 / 1000000), 'YYYY-MM-DD')") +
          " FROM generate_series(1, 1000000) AS g(x)";
  } else {
    // The recursion adds x + 1 only while x is below 1000000, so the last value is exactly
    // 1000000.
    sql = std::string(
              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c"
              " WHERE x < 1000000) ") +
          kColumns + "SELECT " +
          Filled(kValues, "date('2026-01-01', '+' || (x * 365 / 1000000) || ' days')") + " FROM c";
  }
  // As a server's autovacuum would leave it (index-only scans need the
  // visibility map), and with fresh statistics in both.
  const bool ok = db.Exec("DELETE FROM runs WHERE id LIKE 'bench-%'", {}) && db.Exec(sql, {}) &&
                  db.Exec(db.IsServer() ? "VACUUM ANALYZE runs" : "ANALYZE", {});
  // The chain stops at the first statement that fails, so the error is read right after that
  // statement. PostgreSQL refuses VACUUM inside a transaction block, so it has to stay a statement
  // of its own.
  if (!ok) state.SkipWithError(db.Error().c_str());
  return ok;
}

// The fill comes before the loop and is not timed. The summary flag picks the query; the vector of
// the other one stays empty, so adding both sizes uses whichever result was produced.
void Views(SqlDb& db, benchmark::State& state, bool summary, const RecordFilter& filter = {}) {
  if (!FillMillion(db, state)) return;
  std::string error;
  for (auto _ : state) {
    std::vector<SummaryRow> s;
    std::vector<ParetoRow> p;
    const bool ok = summary ? Summary(db, filter, &s, &error) : Pareto(db, filter, &p, &error);
    if (!ok) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(s.size() + p.size());
  }
}

// Unlike the save benchmark, this keeps its file, so the costly fill is paid once and shared by
// all the station file views.
std::unique_ptr<SqlDb> MillionFile(benchmark::State& state) {
  return OpenFile(BenchFolder() + "/million.sqlite3", state);
}

void BM_SummaryOfAMillionInStationFile(benchmark::State& state) {
  if (auto db = MillionFile(state)) Views(*db, state, true);
}
BENCHMARK(BM_SummaryOfAMillionInStationFile)->Unit(benchmark::kMillisecond);

// One day (--from and --to the same day) out of the year: about 2,700 runs.
const RecordFilter kOneDay = {"", "2026-06-15", "2026-06-15"};

// Day offset 165 is 2026-06-15, which covers x from 452055 to 454794: 2740 runs.
void BM_OneDaySummaryOfAMillionInStationFile(benchmark::State& state) {
  if (auto db = MillionFile(state)) Views(*db, state, true, kOneDay);
}
BENCHMARK(BM_OneDaySummaryOfAMillionInStationFile)->Unit(benchmark::kMillisecond);

void BM_OneDaySummaryOfAMillionOnServer(benchmark::State& state) {
  if (auto db = OpenServer(state)) Views(*db, state, true, kOneDay);
}
BENCHMARK(BM_OneDaySummaryOfAMillionOnServer)->Unit(benchmark::kMillisecond);

void BM_ParetoOfAMillionInStationFile(benchmark::State& state) {
  if (auto db = MillionFile(state)) Views(*db, state, false);
}
BENCHMARK(BM_ParetoOfAMillionInStationFile)->Unit(benchmark::kMillisecond);

void BM_SummaryOfAMillionOnServer(benchmark::State& state) {
  if (auto db = OpenServer(state)) Views(*db, state, true);
}
BENCHMARK(BM_SummaryOfAMillionOnServer)->Unit(benchmark::kMillisecond);

void BM_ParetoOfAMillionOnServer(benchmark::State& state) {
  if (auto db = OpenServer(state)) Views(*db, state, false);
}
BENCHMARK(BM_ParetoOfAMillionOnServer)->Unit(benchmark::kMillisecond);

}  // namespace

// The line's views over the same million runs, each with nine rows whose
// times vary from run to run (run_stages: nine million rows).
namespace {
// Needs the runs first, because the stage rows are selected from them.
bool FillMillionStages(SqlDb& db, benchmark::State& state) {
  if (!FillMillion(db, state)) return false;
  std::vector<SqlRow> rows;
  if (!db.Query("SELECT COUNT(*) FROM run_stages WHERE run_id = 'bench-1000000'", {}, &rows))
    return false;
  // Looking at one run is enough because each statement inserts one position for all runs. If
  // filling stopped after five positions, the count is 5 and everything is inserted again.
  if (*rows[0][0] == "9") return true;
  // The same titles in the same order as in TypicalRun. "Check the board" occurs twice, so
  // position, not title, tells rows apart. The loop bound and the "9" tested above must match the
  // length of this table.
  const char* const kTitles[] = {"Program the USB Interface",
                                 "Start & test the board",
                                 "Reset & selftest the board",
                                 "Check the link",
                                 "Check the board",
                                 "Check the board",
                                 "Manual switch check",
                                 "Set Serial Numner",
                                 "Finishing up"};
  // A row at a time: each statement stays within the server's timeout.
  bool ok = db.Exec("DELETE FROM run_stages WHERE run_id LIKE 'bench-%'", {});
  for (int p = 0; ok && p < 9; ++p) {
    // substr(id, 7) drops "bench-" and leaves the run number. For bench-123 at position 3 the
    // duration is 200 + 150 + (123 * 4) % 400 = 442 ms. The subselect casts the position once,
    // since it is passed as text, and names it p for both uses.
    ok = db.Exec(
        "INSERT INTO run_stages (run_id, position, title, duration_ms)"
        " SELECT id, p, $2, 200 + p * 50 + (CAST(substr(id, 7) AS INTEGER) * (p + 1)) % 400"
        " FROM runs, (SELECT CAST($1 AS INTEGER) AS p) AS s WHERE id LIKE 'bench-%'",
        {std::to_string(p), kTitles[p]});
  }
  ok = ok && db.Exec(db.IsServer() ? "VACUUM ANALYZE run_stages" : "ANALYZE", {});
  if (!ok) state.SkipWithError(db.Error().c_str());
  return ok;
}

enum class LineView { Yield, PChart, Stations, Operators, Rows };

// Stations and Operators share one query and one result vector and differ only in the grouping.
// Rows is the final else, so a new LineView value without its own branch would run LineRowTimes.
void LineViews(SqlDb& db, benchmark::State& state, LineView view, const LineFilter& filter = {}) {
  if (!FillMillionStages(db, state)) return;
  std::string error;
  for (auto _ : state) {
    std::vector<LineYieldRow> yield;
    std::vector<PChart> charts;
    std::vector<LineGroupRow> groups;
    std::vector<LineRowTime> times;
    const bool ok = view == LineView::Yield    ? LineYield(db, filter, &yield, &error)
                    : view == LineView::PChart ? LinePCharts(db, filter, &charts, &error)
                    : view == LineView::Stations
                        ? LineSideBySide(db, filter, LineGroup::Station, &groups, &error)
                    : view == LineView::Operators
                        ? LineSideBySide(db, filter, LineGroup::Operator, &groups, &error)
                        : LineRowTimes(db, filter, &times, &error);
    if (!ok) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(yield.size() + charts.size() + groups.size() + times.size());
  }
}

void BM_LineViewOfAMillionInStationFile(benchmark::State& state, LineView view) {
  if (auto db = MillionFile(state)) LineViews(*db, state, view);
}
void BM_LineViewOfAMillionOnServer(benchmark::State& state, LineView view) {
  if (auto db = OpenServer(state)) LineViews(*db, state, view);
}
// Registers five benchmarks for one function, named like BM_LineViewOfAMillionOnServer/yield. The
// function must take a LineView after the state. The last line has no semicolon because the place
// of use supplies it.
#define LINE_VIEW_BENCHMARKS(where)                                                        \
  BENCHMARK_CAPTURE(where, yield, LineView::Yield)->Unit(benchmark::kMillisecond);         \
  BENCHMARK_CAPTURE(where, pchart, LineView::PChart)->Unit(benchmark::kMillisecond);       \
  BENCHMARK_CAPTURE(where, stations, LineView::Stations)->Unit(benchmark::kMillisecond);   \
  BENCHMARK_CAPTURE(where, operators, LineView::Operators)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(where, rows, LineView::Rows)->Unit(benchmark::kMillisecond)
// These use the same million.sqlite3 as the summaries above, so only the stage rows are still to
// be added when those have run.
LINE_VIEW_BENCHMARKS(BM_LineViewOfAMillionInStationFile);
LINE_VIEW_BENCHMARKS(BM_LineViewOfAMillionOnServer);

// The views over one month of the million runs: what a line usually asks.
LineFilter June() {
  LineFilter f;
  // The generated runs dated in June are x from 413699 to 495890, 82192 in all.
  f.FromDay = "2026-06-01";
  f.ToDay = "2026-06-30";
  return f;
}
void BM_LineViewOfAMonthInStationFile(benchmark::State& state, LineView view) {
  if (auto db = MillionFile(state)) LineViews(*db, state, view, June());
}
void BM_LineViewOfAMonthOnServer(benchmark::State& state, LineView view) {
  if (auto db = OpenServer(state)) LineViews(*db, state, view, June());
}
LINE_VIEW_BENCHMARKS(BM_LineViewOfAMonthInStationFile);
LINE_VIEW_BENCHMARKS(BM_LineViewOfAMonthOnServer);
}  // namespace
