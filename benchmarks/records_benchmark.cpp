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
#include "records/line_summary.h"
#include "records/pg_db.h"
#include "records/record_paths.h"
#include "records/record_queries.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"

namespace {
constexpr int kMillion = 1000000;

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
  for (int i = 0; i < 60; ++i) r.Log.push_back("USB Checked to " + std::to_string(i * 500));
  r.Verdict = verdict::kPassed;
  return r;
}

std::string BenchFolder() {
  const std::string folder =
      (std::filesystem::temp_directory_path() / "station-records-benchmark").string();
  std::filesystem::create_directories(folder);
  return folder;
}

std::unique_ptr<SqlDb> OpenServer(benchmark::State& state, int schema = RecordSchemaVersion()) {
  const char* connection = std::getenv(kRecordsServerVariable);
  if (!connection || !*connection) {
    state.SkipWithError("STATION_RECORDS_SERVER is not set");
    return nullptr;
  }
  std::string error;
  auto db = PgDb::Connect(connection, &error);
  if (!db || !MigrateRecords(*db, &error, schema)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return db;
}

std::unique_ptr<SqlDb> OpenFile(const std::string& path, benchmark::State& state,
                                int schema = RecordSchemaVersion()) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  if (!db || !MigrateRecords(*db, &error, schema)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return db;
}

void SaveRecords(SqlDb& db, benchmark::State& state) {
  RecordStore store(db);
  RunRecord r = TypicalRun();
  for (auto _ : state) {
    r.Id = NewRecordId();
    if (!store.Save(r)) state.SkipWithError(store.Error().c_str());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SaveToStationFile(benchmark::State& state) {
  const std::string path = BenchFolder() + "/save.sqlite3";
  std::filesystem::remove(path);
  if (auto db = OpenFile(path, state)) SaveRecords(*db, state);
}
BENCHMARK(BM_SaveToStationFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SaveToServer(benchmark::State& state) {
  if (auto db = OpenServer(state)) SaveRecords(*db, state);
}
BENCHMARK(BM_SaveToServer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// One million runs over a year: four variants, eight stations, twelve
// operators, one board in five retested, one run in five failed for one of
// seven reasons. A run takes 60 to 120 s to the millisecond; its nine rows
// take multiples of the station's 100 ms tick (nine million row times).
const char* const kColumns =
    "INSERT INTO runs (id, revision, station, program_version, started_at, ended_at, sequence,"
    " part_number, hardware_type, chip_serial, serial_found, serial_written, serial_no,"
    " software_version, application_id, self_test, frames_sent, frames_echoed, frames_in_error,"
    " verdict, failure_reason, failure_report, failure_label, day, first_test,"
    " operator_account, board_backend) ";
const char* const kValues =
    "'bench-' || x, 1, 'st' || (x % 8), '3.0', {day} || 'T08:00:00.000Z',"
    " {day} || 'T08:01:' || {ms} || 'Z', 'retest',"
    " 'DN-20' || (10 + x % 4), 'USB Power', 'DK0042',"
    " NULL, NULL, (x % 800000) + 1, '3.1.0.12', 1, 1, 20500, 20500, 0,"
    " CASE WHEN x % 5 = 0 THEN 'failed' ELSE 'passed' END, '', '',"
    " CASE WHEN x % 5 = 0 THEN 'reason ' || (x % 7) ELSE '' END, {day},"
    " CASE WHEN x <= 800000 THEN 1 ELSE 0 END, 'op' || (x % 12), 'hardware'";

std::string Filled(std::string text, const std::string& mark, const std::string& value) {
  for (size_t at; (at = text.find(mark)) != std::string::npos;)
    text.replace(at, mark.size(), value);
  return text;
}

// Whether the million runs and their rows are there from an earlier run.
bool HasMillion(SqlDb& db) {
  std::vector<SqlRow> runs, stages;
  return db.Query("SELECT COUNT(*) FROM runs WHERE id LIKE 'bench-%'", {}, &runs) &&
         *runs[0][0] == std::to_string(kMillion) &&
         db.Query("SELECT COUNT(*) FROM run_stages WHERE run_id = 'bench-1000000'", {}, &stages) &&
         *stages[0][0] == "9";
}

bool FillMillion(SqlDb& db, benchmark::State& state) {
  std::string sql;
  if (db.IsServer()) {
    // Boards 1 to 800000 have their first test in runs 1 to 800000.
    sql =
        std::string(kColumns) + "SELECT " +
        Filled(
            Filled(kValues, "{day}",
                   "to_char(date '2026-01-01' + CAST(x * 365 / 1000000 AS INTEGER), 'YYYY-MM-DD')"),
            "{ms}", "to_char((x * 7919) % 60000 / 1000.0, 'FM00.000')") +
        " FROM generate_series(CAST(1 AS BIGINT), 1000000) AS g(x)";
  } else {
    sql = std::string(
              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c"
              " WHERE x < 1000000) ") +
          kColumns + "SELECT " +
          Filled(
              Filled(kValues, "{day}", "date('2026-01-01', '+' || (x * 365 / 1000000) || ' days')"),
              "{ms}", "printf('%06.3f', (x * 7919) % 60000 / 1000.0)") +
          " FROM c";
  }
  bool ok = db.Exec("DELETE FROM runs WHERE id LIKE 'bench-%'", {}) && db.Exec(sql, {});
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
  for (int p = 0; ok && p < 9; ++p) {
    ok = db.Exec(
        "INSERT INTO run_stages (run_id, position, title, duration_ms)"
        " SELECT id, p, $2, 100 * (2 + p % 3 + (CAST(substr(id, 7) AS INTEGER) * (p + 1)) % 12)"
        " FROM runs, (SELECT CAST($1 AS INTEGER) AS p) AS s WHERE id LIKE 'bench-%'",
        {std::to_string(p), kTitles[p]});
  }
  if (!ok) state.SkipWithError(db.Error().c_str());
  return ok;
}

// As a server's autovacuum would leave it (index-only scans need the
// visibility map), and with fresh statistics in both.
bool Analyzed(SqlDb& db, benchmark::State& state) {
  const bool ok = db.IsServer() ? db.Exec("VACUUM ANALYZE", {}) : db.Exec("ANALYZE", {});
  if (!ok) state.SkipWithError(db.Error().c_str());
  return ok;
}

// The station's file of the million runs, kept between runs of the
// benchmark. Made at the schema before the kept line summary and then
// brought up to date, as a station's file of a year is.
std::unique_ptr<SqlDb> MillionFile(benchmark::State& state) {
  const std::string path = BenchFolder() + "/line-million.sqlite3";
  if (auto db = OpenFile(path, state); !db || HasMillion(*db)) return db;
  std::filesystem::remove(path);
  auto db = OpenFile(path, state, 6);
  std::string error;
  if (!db || !FillMillion(*db, state)) return nullptr;
  if (!MigrateRecords(*db, &error)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return Analyzed(*db, state) ? std::move(db) : nullptr;
}

// The same on the server: filled with the summary's triggers off, then the
// summary filled at once, as the migration does.
std::unique_ptr<SqlDb> MillionServer(benchmark::State& state) {
  auto db = OpenServer(state);
  if (!db || HasMillion(*db)) return db;
  // Filling takes longer than a station's statements may.
  bool ok = db->Exec("SET statement_timeout = 0", {}) &&
            db->Exec("ALTER TABLE runs DISABLE TRIGGER USER", {}) &&
            db->Exec("ALTER TABLE run_stages DISABLE TRIGGER USER", {});
  if (!ok || !FillMillion(*db, state)) return nullptr;
  ok = db->Exec("ALTER TABLE runs ENABLE TRIGGER USER", {}) &&
       db->Exec("ALTER TABLE run_stages ENABLE TRIGGER USER", {});
  for (const char* table : {"line_runs", "line_board_times", "line_row_times"})
    ok = ok && db->Exec(std::string("DELETE FROM ") + table, {});
  for (const auto& sql : LineSummaryFillSql(true)) ok = ok && db->Exec(sql, {});
  if (!ok) {
    state.SkipWithError(db->Error().c_str());
    return nullptr;
  }
  ok = Analyzed(*db, state) && db->Exec("RESET statement_timeout", {});
  return ok ? std::move(db) : nullptr;
}

void Views(SqlDb& db, benchmark::State& state, bool summary, const RecordFilter& filter = {}) {
  std::string error;
  for (auto _ : state) {
    std::vector<SummaryRow> s;
    std::vector<ParetoRow> p;
    const bool ok = summary ? Summary(db, filter, &s, &error) : Pareto(db, filter, &p, &error);
    if (!ok) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(s.size() + p.size());
  }
}

void BM_SummaryOfAMillionInStationFile(benchmark::State& state) {
  if (auto db = MillionFile(state)) Views(*db, state, true);
}
BENCHMARK(BM_SummaryOfAMillionInStationFile)->Unit(benchmark::kMillisecond);

// One day (--from and --to the same day) out of the year: about 2,700 runs.
const RecordFilter kOneDay = {"", "2026-06-15", "2026-06-15"};

void BM_OneDaySummaryOfAMillionInStationFile(benchmark::State& state) {
  if (auto db = MillionFile(state)) Views(*db, state, true, kOneDay);
}
BENCHMARK(BM_OneDaySummaryOfAMillionInStationFile)->Unit(benchmark::kMillisecond);

void BM_OneDaySummaryOfAMillionOnServer(benchmark::State& state) {
  if (auto db = MillionServer(state)) Views(*db, state, true, kOneDay);
}
BENCHMARK(BM_OneDaySummaryOfAMillionOnServer)->Unit(benchmark::kMillisecond);

void BM_ParetoOfAMillionInStationFile(benchmark::State& state) {
  if (auto db = MillionFile(state)) Views(*db, state, false);
}
BENCHMARK(BM_ParetoOfAMillionInStationFile)->Unit(benchmark::kMillisecond);

void BM_SummaryOfAMillionOnServer(benchmark::State& state) {
  if (auto db = MillionServer(state)) Views(*db, state, true);
}
BENCHMARK(BM_SummaryOfAMillionOnServer)->Unit(benchmark::kMillisecond);

void BM_ParetoOfAMillionOnServer(benchmark::State& state) {
  if (auto db = MillionServer(state)) Views(*db, state, false);
}
BENCHMARK(BM_ParetoOfAMillionOnServer)->Unit(benchmark::kMillisecond);

// The line's views over the same million runs: the whole year or one month
// (what a line usually asks), of every run or of one station and operator.
enum class LineView { Yield, PChart, Stations, Operators, Rows };

void LineViews(SqlDb& db, benchmark::State& state, LineView view, const LineFilter& filter) {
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

LineFilter Range(bool month, bool filtered) {
  LineFilter f;
  if (month) {
    f.FromDay = "2026-06-01";
    f.ToDay = "2026-06-30";
  }
  if (filtered) {  // about 1 run in 24
    f.Station = "st3";
    f.Operator = "op7";
  }
  return f;
}

void BM_LineViewInStationFile(benchmark::State& state, LineView view, bool month, bool filtered) {
  if (auto db = MillionFile(state)) LineViews(*db, state, view, Range(month, filtered));
}
void BM_LineViewOnServer(benchmark::State& state, LineView view, bool month, bool filtered) {
  if (auto db = MillionServer(state)) LineViews(*db, state, view, Range(month, filtered));
}
// Each after a warm-up read, as a view read again is.
#define LINE_VIEW(where, name, view, ...)                     \
  BENCHMARK_CAPTURE(where, name, LineView::view, __VA_ARGS__) \
      ->Unit(benchmark::kMillisecond)                         \
      ->MinWarmUpTime(0.5)
#define LINE_VIEW_BENCHMARKS(where, range, ...)                \
  LINE_VIEW(where, yield_##range, Yield, __VA_ARGS__);         \
  LINE_VIEW(where, pchart_##range, PChart, __VA_ARGS__);       \
  LINE_VIEW(where, stations_##range, Stations, __VA_ARGS__);   \
  LINE_VIEW(where, operators_##range, Operators, __VA_ARGS__); \
  LINE_VIEW(where, rows_##range, Rows, __VA_ARGS__)
LINE_VIEW_BENCHMARKS(BM_LineViewInStationFile, year, false, false);
LINE_VIEW_BENCHMARKS(BM_LineViewInStationFile, month, true, false);
LINE_VIEW_BENCHMARKS(BM_LineViewInStationFile, year_filtered, false, true);
LINE_VIEW_BENCHMARKS(BM_LineViewInStationFile, month_filtered, true, true);
LINE_VIEW_BENCHMARKS(BM_LineViewOnServer, year, false, false);
LINE_VIEW_BENCHMARKS(BM_LineViewOnServer, month, true, false);
LINE_VIEW_BENCHMARKS(BM_LineViewOnServer, year_filtered, false, true);
LINE_VIEW_BENCHMARKS(BM_LineViewOnServer, month_filtered, true, true);
}  // namespace
