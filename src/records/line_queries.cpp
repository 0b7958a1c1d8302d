#include "records/line_queries.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

namespace {
// The filter's values are bound: $1 and $2 the days (a range on the indexed
// day column, open ends bound as days before and after any record), $3
// variant, $4 station, $5 operator, $6 "1" to take simulated boards too.
const char* const kLineFilter =
    " day >= $1 AND day <= $2 AND ($3 = '' OR part_number = $3) AND ($4 = '' OR station = $4)"
    " AND ($5 = '' OR operator_account = $5)"
    " AND ($6 = '1' OR COALESCE(board_backend, '') <> 'simulated') ";
// Records of a schema without the operator and the board's backend: none
// has an operator, none was on a simulated board.
const char* const kOlderFilter =
    " day >= $1 AND day <= $2 AND ($3 = '' OR part_number = $3) AND ($4 = '' OR station = $4)"
    " AND $5 = '' AND $6 <> '' ";

bool HasOperators(SqlDb& db) {
  return db.Exec("SELECT operator_account, board_backend FROM runs WHERE 1 = 0", {});
}

std::string Where(SqlDb& db) { return HasOperators(db) ? kLineFilter : kOlderFilter; }

std::vector<SqlParam> Params(const LineFilter& f) {
  return {f.FromDay.empty() ? "0000-00-00" : f.FromDay,
          f.ToDay.empty() ? "9999-99-99" : f.ToDay,
          f.PartNumber,
          f.Station,
          f.Operator,
          f.WithSimulated ? "1" : "0"};
}

// A run's time from the click to the verdict in ms; both stores read the
// stored UTC texts as moments.
std::string RunMs(const SqlDb& db) {
  return db.IsServer() ? "CAST(ROUND(EXTRACT(EPOCH FROM CAST(ended_at AS timestamptz) -"
                         " CAST(started_at AS timestamptz)) * 1000) AS BIGINT)"
                       : "CAST(ROUND((julianday(ended_at) - julianday(started_at)) * 86400000.0)"
                         " AS INTEGER)";
}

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
  // Each board's runs in order (k), their number (n), then per board
  // whether run 1, run 1 or 2, and the last run passed.
  const std::string where = Where(db);
  const std::string board = "COALESCE(CAST(serial_no AS TEXT), 'run ' || id)";
  const std::string sql =
      "WITH r AS (SELECT " + board +
      " AS board, day, part_number, verdict, first_test,"
      " ROW_NUMBER() OVER (PARTITION BY " +
      board +
      " ORDER BY started_at, id) AS k,"
      " COUNT(*) OVER (PARTITION BY " +
      board +
      ") AS n"
      " FROM runs WHERE verdict <> 'abandoned' AND" +
      where +
      "),"
      " b AS (SELECT board, MAX(n) AS n,"
      " MAX(CASE WHEN k = 1 THEN first_test ELSE 0 END) AS first,"
      " MAX(CASE WHEN k = 1 THEN day END) AS day,"
      " MAX(CASE WHEN k = 1 THEN part_number END) AS part,"
      " MAX(CASE WHEN k = 1 AND verdict = 'passed' THEN 1 ELSE 0 END) AS p1,"
      " MAX(CASE WHEN k <= 2 AND verdict = 'passed' THEN 1 ELSE 0 END) AS p2,"
      " MAX(CASE WHEN k = n AND verdict = 'passed' THEN 1 ELSE 0 END) AS pf"
      " FROM r GROUP BY board)"
      " SELECT day, part, COUNT(*), SUM(n), SUM(p1), SUM(p2), SUM(pf),"
      " SUM(CASE WHEN n = 1 THEN 1 ELSE 0 END), SUM(CASE WHEN n = 2 THEN 1 ELSE 0 END),"
      " SUM(CASE WHEN n = 3 THEN 1 ELSE 0 END), SUM(CASE WHEN n > 3 THEN 1 ELSE 0 END)"
      " FROM b WHERE first = 1 GROUP BY day, part";
  rows->clear();
  const bool ok = db.Exec(sql, Params(filter), [rows](const SqlRow& row) {
    LineYieldRow y{row[0].value_or(""), row[1].value_or("")};
    y.Boards = Number(row[2]);
    y.Runs = Number(row[3]);
    y.FirstPass = Number(row[4]);
    y.SecondPass = Number(row[5]);
    y.FinalPass = Number(row[6]);
    for (size_t i = 0; i < 4; ++i) y.RunsPerBoard[i] = Number(row[7 + i]);
    rows->push_back(std::move(y));
  });
  if (!ok) return Fail(db, "cannot work out the yield", error);
  // Ordered here, not by the database's collation: both stores agree.
  std::sort(rows->begin(), rows->end(), [](const LineYieldRow& a, const LineYieldRow& b) {
    return std::tie(a.Day, a.PartNumber) < std::tie(b.Day, b.PartNumber);
  });
  return true;
}

bool LinePCharts(SqlDb& db, const LineFilter& filter, std::vector<PChart>* charts,
                 std::string* error) {
  const std::string sql =
      std::string(
          "SELECT part_number, day, SUM(first_test),"
          " SUM(CASE WHEN first_test = 1 AND verdict = 'failed' THEN 1 ELSE 0 END)"
          " FROM runs WHERE") +
      Where(db) + "GROUP BY part_number, day HAVING SUM(first_test) > 0";
  std::map<std::string, PChart> byPart;  // ordered by variant, then day below
  const bool ok = db.Exec(sql, Params(filter), [&byPart](const SqlRow& row) {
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
  const bool operators = HasOperators(db);
  const std::string where = operators ? kLineFilter : kOlderFilter;
  const std::string column = group == LineGroup::Station ? "station"
                             : operators                 ? "operator_account"
                                                         : "''";
  std::map<std::string, LineGroupRow> byName;
  bool ok = db.Exec("SELECT " + column +
                        ", COUNT(*), SUM(first_test),"
                        " SUM(CASE WHEN first_test = 1 AND verdict = 'passed' THEN 1 ELSE 0 END)"
                        " FROM runs WHERE" +
                        where + "GROUP BY " + column,
                    Params(filter), [&byName](const SqlRow& row) {
                      LineGroupRow& g = byName[row[0].value_or("")];
                      g.Name = row[0].value_or("");
                      g.Runs = Number(row[1]);
                      g.FirstTests = Number(row[2]);
                      g.FirstPasses = Number(row[3]);
                    });
  std::map<std::string, ValueCounts> times;
  ok = ok && db.Exec("SELECT " + column + ", " + RunMs(db) +
                         " AS ms, COUNT(*) FROM runs WHERE verdict = 'passed' AND" + where +
                         "GROUP BY " + column + ", ms",
                     Params(filter), [&times](const SqlRow& row) {
                       times[row[0].value_or("")].push_back({Number(row[1]), Number(row[2])});
                     });
  if (!ok) return Fail(db, "cannot compare the runs", error);
  rows->clear();
  for (auto& [name, g] : byName) {
    ValueCounts& values = times[name];
    std::sort(values.begin(), values.end());
    g.MedianMs = NearestRank(values, 50);
    g.P95Ms = NearestRank(values, 95);
    rows->push_back(g);
  }
  return true;
}

bool LineRowTimes(SqlDb& db, const LineFilter& filter, std::vector<LineRowTime>* rows,
                  std::string* error) {
  const std::string sql =
      std::string(
          "SELECT part_number, title, duration_ms, COUNT(*) FROM run_stages"
          " JOIN runs ON runs.id = run_stages.run_id WHERE verdict = 'passed' AND") +
      Where(db) + "GROUP BY part_number, title, duration_ms";
  std::map<std::pair<std::string, std::string>, ValueCounts> times;
  const bool ok = db.Exec(sql, Params(filter), [&times](const SqlRow& row) {
    times[{row[0].value_or(""), row[1].value_or("")}].push_back({Number(row[2]), Number(row[3])});
  });
  if (!ok) return Fail(db, "cannot time the rows", error);
  rows->clear();
  for (auto& [key, values] : times) {
    std::sort(values.begin(), values.end());
    LineRowTime t{key.first, key.second};
    for (const auto& v : values) t.Count += v.second;
    t.MedianMs = NearestRank(values, 50);
    t.P95Ms = NearestRank(values, 95);
    rows->push_back(std::move(t));
  }
  std::sort(rows->begin(), rows->end(), [](const LineRowTime& a, const LineRowTime& b) {
    return std::tie(b.MedianMs, b.P95Ms, a.PartNumber, a.Title) <
           std::tie(a.MedianMs, a.P95Ms, b.PartNumber, b.Title);
  });
  return true;
}

bool ReadOnlySession(SqlDb& db, std::string* error) {
  if (!db.IsServer() || db.Exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", {}))
    return true;
  return Fail(db, "cannot read the records only", error);
}

bool ReadLineViews(SqlDb& db, const LineFilter& filter, LineViews* views, std::string* error) {
  return ReadOnlySession(db, error) && LineYield(db, filter, &views->Yield, error) &&
         LinePCharts(db, filter, &views->Charts, error) &&
         LineSideBySide(db, filter, LineGroup::Station, &views->Stations, error) &&
         LineRowTimes(db, filter, &views->Rows, error);
}
