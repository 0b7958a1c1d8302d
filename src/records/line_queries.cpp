/*
 * Turns a filter into SQL over the kept summary tables, and over the runs themselves where the
 * summary cannot tell, then finishes the figures in C++ so that order and percentiles do not
 * depend on the database. Each view binds its values through a Where, gathers the rows in a map
 * and replaces the caller's vector only after its statements have succeeded. ReadLineViews runs
 * the views in turn on one connection, once the session is read-only and the schema is checked. A
 * failure comes back as false with the message in *error.
 */
#include "records/line_queries.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

#include "records/record_schema.h"

namespace {
// The filter as SQL: the record filter's conditions and the station's and
// operator's, every value bound ($1, $2, ... in order of use). Over the
// kept summary (line_summary.h) or, with a prefix ("" or "f."), the runs.
class Where {
 public:
  enum class Over { Summary, Runs };
  // Keeps a reference to the filter, which must outlive this object.
  Where(const LineFilter& f, Over over) : filter_(f), over_(over) {}

  // Each call appends its values to the same list and numbers on from there, so one object can
  // build several parts of one statement but not a second statement. With only a station set, the
  // first call gives $1 and the second $2, and the list then holds the station twice.
  std::string Sql(const std::string& prefix = "") {
    // The 1 = 1 lets every condition begin with AND, even when the filter restricts nothing.
    std::string sql = " 1 = 1" + RecordConditions(filter_, &params_, prefix);
    auto bind = [&](const std::string& column, const char* op, const std::string& value) {
      params_.push_back(value);
      sql += " AND " + prefix + column + " " + op + " $" + std::to_string(params_.size());
    };
    if (!filter_.Station.empty()) bind("station", "=", filter_.Station);
    if (!filter_.Operator.empty()) bind("operator_account", "=", filter_.Operator);
    if (!filter_.IncludeSimulated) {
      sql += over_ == Over::Summary ? " AND simulated = 0"
                                    : " AND " + prefix + "board_backend <> 'simulated'";
    }
    return sql + " ";
  }
  // Returns a reference to the live list: callers pass Sql() and Params() in one call, and C++ may
  // evaluate those arguments in either order.
  const std::vector<SqlParam>& Params() const { return params_; }

 private:
  const LineFilter& filter_;
  Over over_;
  std::vector<SqlParam> params_;
};

// A NULL counts as 0.
int64_t Number(const std::optional<std::string>& text) {
  return text ? std::atoll(text->c_str()) : 0;
}

bool Fail(SqlDb& db, const std::string& what, std::string* error) {
  *error = what + ": " + db.Error();
  return false;
}

}  // namespace

double PercentOf(int64_t part, int64_t whole) {
  return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : -1.0;
}

bool LineYield(SqlDb& db, const LineFilter& filter, std::vector<LineYieldRow>* rows,
               std::string* error) {
  // Every board's first test: the boards, and the ones that passed it. Most
  // boards have no other run, so only the retested ones are looked at again.
  std::map<std::pair<std::string, std::string>, LineYieldRow> byDay;
  Where first(filter, Where::Over::Summary);
  // HAVING drops a day and variant that has only later runs: those boards count on the day of
  // their first test.
  bool ok =
      db.Exec("SELECT day, part_number, SUM(first_tests), SUM(first_passes) FROM line_runs WHERE" +
                  first.Sql() + "GROUP BY day, part_number HAVING SUM(first_tests) > 0",
              first.Params(), [&byDay](const SqlRow& row) {
                LineYieldRow& y = byDay[{row[0].value_or(""), row[1].value_or("")}];
                y.Day = row[0].value_or("");
                y.PartNumber = row[1].value_or("");
                // A first test is one run of one board, so the runs start equal to the boards; the
                // second query adds the later ones.
                y.Boards = y.Runs = Number(row[2]);
                y.FirstPass = Number(row[3]);
              });
  // The retested boards: their later runs (each board's second and last run
  // by start), beside their first test. A run of a board without a number
  // is never retested.
  Where later(filter, Where::Over::Runs);
  // second_pass is the earliest later run that passed, so it equals second exactly when the first
  // retest passed; last_pass and last work the same way. Later runs at 10:00 (failed) and 11:00
  // (passed) give second 10:00 and second_pass 11:00, so the board passed last but not by its
  // second run. Without a pass the value is NULL, the comparison is not true and CASE counts 0.
  const std::string retests =
      "SELECT serial_no, COUNT(*) AS n, MIN(started_at) AS second,"
      " MIN(CASE WHEN verdict = 'passed' THEN started_at END) AS second_pass,"
      " MAX(started_at) AS last, MAX(CASE WHEN verdict = 'passed' THEN started_at END) AS last_pass"
      " FROM runs WHERE first_test = 0 AND verdict <> 'abandoned' AND serial_no IS NOT NULL AND" +
      later.Sql() + "GROUP BY serial_no";
  // The filter applies twice: to the later runs inside re and to the first tests they join. A
  // retest outside the days covered is not counted, and a board whose first test lies outside
  // drops out with its retests. The second Sql call continues the numbering of the first, and
  // Params holds the values of both.
  ok =
      ok && db.Exec("WITH re AS (" + retests +
                        ") SELECT f.day, f.part_number, COUNT(*), SUM(re.n),"
                        " SUM(CASE WHEN f.verdict = 'passed' THEN 1 ELSE 0 END),"
                        " SUM(CASE WHEN f.verdict <> 'passed' AND re.second = re.second_pass"
                        " THEN 1 ELSE 0 END),"
                        " SUM(CASE WHEN re.last = re.last_pass THEN 1 ELSE 0 END),"
                        " SUM(CASE WHEN re.n = 1 THEN 1 ELSE 0 END),"
                        " SUM(CASE WHEN re.n = 2 THEN 1 ELSE 0 END)"
                        " FROM re JOIN runs AS f ON f.serial_no = re.serial_no AND f.first_test = 1"
                        " WHERE" +
                        later.Sql("f.") + "GROUP BY f.day, f.part_number",
                    later.Params(), [&byDay](const SqlRow& row) {
                      auto found = byDay.find({row[0].value_or(""), row[1].value_or("")});
                      if (found == byDay.end()) return;
                      LineYieldRow& y = found->second;
                      // Say 10 boards, 7 passed first, 4 retested: one that had passed passes
                      // again, two that failed pass on their second run, one fails twice more.
                      // Runs become 10 + 5 = 15, FinalPass 7 - 1 + 3 = 9, SecondPass 7 + 2 = 9 and
                      // RunsPerBoard {6, 3, 1, 0}.
                      const int64_t retested = Number(row[2]);
                      y.Runs += Number(row[3]);
                      // Boards never retested end as their first test ended.
                      y.FinalPass = y.FirstPass - Number(row[4]) + Number(row[6]);
                      y.SecondPass = y.FirstPass + Number(row[5]);
                      y.RunsPerBoard = {y.Boards - retested, Number(row[7]), Number(row[8]),
                                        retested - Number(row[7]) - Number(row[8])};
                    });
  if (!ok) return Fail(db, "cannot work out the yield", error);
  rows->clear();
  for (auto& [key, y] : byDay) {
    // The four counts add up to Boards, which HAVING keeps above 0, so all zeros can only mean
    // that the second query had no row for this group.
    if (y.RunsPerBoard == std::array<int64_t, 4>{}) {  // no board retested
      y.SecondPass = y.FinalPass = y.FirstPass;
      y.RunsPerBoard[0] = y.Boards;
    }
    rows->push_back(y);  // ordered here, not by a collation: both stores agree
  }
  return true;
}

bool LinePCharts(SqlDb& db, const LineFilter& filter, std::vector<PChart>* charts,
                 std::string* error) {
  Where where(filter, Where::Over::Summary);
  // HAVING also protects the chart's arithmetic, as ComputePChart divides by each day's Tested.
  const std::string sql =
      "SELECT part_number, day, SUM(first_tests), SUM(first_fails) FROM line_runs WHERE" +
      where.Sql() + "GROUP BY part_number, day HAVING SUM(first_tests) > 0";
  std::map<std::string, PChart> byPart;  // ordered by variant, then day below
  const bool ok = db.Exec(sql, where.Params(), [&byPart](const SqlRow& row) {
    PChart& chart = byPart[row[0].value_or("")];
    chart.PartNumber = row[0].value_or("");
    PChartPoint point;
    point.Day = row[1].value_or("");
    point.Tested = Number(row[2]);
    point.Failed = Number(row[3]);
    chart.Days.push_back(point);
  });
  if (!ok) return Fail(db, "cannot chart the fail fraction", error);
  charts->clear();
  for (auto& [part, chart] : byPart) {
    // The statement asks for no order, and the moving range in ComputePChart compares neighbouring
    // days, so the days must be sorted first.
    std::sort(chart.Days.begin(), chart.Days.end(),
              [](const PChartPoint& a, const PChartPoint& b) { return a.Day < b.Day; });
    ComputePChart(&chart);
    charts->push_back(std::move(chart));
  }
  return true;
}

bool LineSideBySide(SqlDb& db, const LineFilter& filter, LineGroup group,
                    std::vector<LineGroupRow>* rows, std::string* error) {
  // The column is one of two fixed names, never text from outside.
  const std::string column = group == LineGroup::Station ? "station" : "operator_account";
  std::map<std::string, LineGroupRow> byName;
  Where counted(filter, Where::Over::Summary);
  bool ok = db.Exec("SELECT " + column +
                        ", SUM(runs), SUM(first_tests), SUM(first_passes) FROM line_runs WHERE" +
                        counted.Sql() + "GROUP BY " + column,
                    counted.Params(), [&byName](const SqlRow& row) {
                      LineGroupRow& g = byName[row[0].value_or("")];
                      g.Name = row[0].value_or("");
                      g.Runs = Number(row[1]);
                      g.FirstTests = Number(row[2]);
                      g.FirstPasses = Number(row[3]);
                    });
  // The times of the runs that passed, as counts of each value.
  std::map<std::string, ValueCounts> times;
  // A fresh Where, because this is a new statement and its parameters start at $1 again.
  Where timed(filter, Where::Over::Summary);
  ok = ok && db.Exec("SELECT " + column + ", board_ms, SUM(runs) FROM line_board_times WHERE" +
                         timed.Sql() + "GROUP BY " + column + ", board_ms",
                     timed.Params(), [&times](const SqlRow& row) {
                       times[row[0].value_or("")].push_back({Number(row[1]), Number(row[2])});
                     });
  if (!ok) return Fail(db, "cannot compare the runs", error);
  rows->clear();
  for (auto& [name, g] : byName) {
    // A name without a passed run gets an empty list here, for which NearestRank gives -1.
    ValueCounts& values = times[name];
    std::sort(values.begin(), values.end());
    // NearestRank adds up counts in ascending order of value, hence the sort. With 900 ms three
    // times and 1000 ms once, the median is rank 2, so 900, and the 95th percentile is rank 4, so
    // 1000.
    g.MedianMs = NearestRank(values, 50);
    g.P95Ms = NearestRank(values, 95);
    rows->push_back(g);
  }
  return true;
}

bool LineRowTimes(SqlDb& db, const LineFilter& filter, std::vector<LineRowTime>* rows,
                  std::string* error) {
  Where where(filter, Where::Over::Summary);
  const std::string sql =
      "SELECT part_number, title, duration_ms, SUM(times) FROM line_row_times WHERE" + where.Sql() +
      "GROUP BY part_number, title, duration_ms";
  std::map<std::pair<std::string, std::string>, ValueCounts> times;
  const bool ok = db.Exec(sql, where.Params(), [&times](const SqlRow& row) {
    times[{row[0].value_or(""), row[1].value_or("")}].push_back({Number(row[2]), Number(row[3])});
  });
  if (!ok) return Fail(db, "cannot time the rows", error);
  rows->clear();
  for (auto& [key, values] : times) {
    std::sort(values.begin(), values.end());
    LineRowTime t{key.first, key.second};
    // The count is of row occurrences, not of distinct times: 40 ms twice and 50 ms three times
    // give 5.
    for (const auto& v : values) t.Count += v.second;
    t.MedianMs = NearestRank(values, 50);
    t.P95Ms = NearestRank(values, 95);
    rows->push_back(std::move(t));
  }
  // b stands on the left for the times, which puts the largest first, and a for the names, which
  // keeps them ascending. Variant and title settle ties, so the order is the same on each read.
  std::sort(rows->begin(), rows->end(), [](const LineRowTime& a, const LineRowTime& b) {
    return std::tie(b.MedianMs, b.P95Ms, a.PartNumber, a.Title) <
           std::tie(a.MedianMs, a.P95Ms, b.PartNumber, b.Title);
  });
  return true;
}

bool ReadOnlySession(SqlDb& db, std::string* error) {
  // The setting lasts for the session, so later statements on this connection are held to reading
  // too. The station's file needs no statement here.
  if (!db.IsServer() || db.Exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", {}))
    return true;
  return Fail(db, "cannot read the records only", error);
}

bool ReadLineChoices(SqlDb& db, LineChoices* choices, std::string* error) {
  // Collected apart and moved over at the end, so a failure leaves the caller's choices as they
  // were.
  LineChoices got;
  const bool ok = db.Exec("SELECT DISTINCT part_number, station, operator_account FROM line_runs",
                          {}, [&](const SqlRow& row) {
                            got.Variants.insert(row[0].value_or(""));
                            got.Stations.insert(row[1].value_or(""));
                            if (row[2] && !row[2]->empty()) got.Operators.insert(*row[2]);
                          });
  if (!ok) return Fail(db, "cannot list the variants, stations and operators", error);
  *choices = std::move(got);
  return true;
}

bool ReadLineViews(SqlDb& db, const LineFilter& filter, LineViews* views, std::string* error) {
  // The chain stops at the first failure, so on false the views before it are already filled and
  // the later ones untouched. The session is made read-only before anything is read.
  return ReadOnlySession(db, error) && CheckReadableSchema(db, error) &&
         ReadLineChoices(db, &views->Choices, error) &&
         LineYield(db, filter, &views->Yield, error) &&
         LinePCharts(db, filter, &views->Charts, error) &&
         LineSideBySide(db, filter, LineGroup::Station, &views->Stations, error) &&
         LineSideBySide(db, filter, LineGroup::Operator, &views->Operators, error) &&
         LineRowTimes(db, filter, &views->Rows, error);
}
