/*
 * Turns a record filter into SQL over the runs table and reads back counts, failure tallies, whole
 * records or ids. The filter becomes numbered conditions with a matching parameter list, and the
 * summary and failure counts add a condition on simulated boards. Queries that need whole records
 * by id gather the ids first and load each through RecordStore afterwards. A failed statement
 * returns false with the database's message in *error.
 */
#include "records/record_queries.h"

#include <cstdlib>
#include <utility>

#include "records/record_store.h"

namespace {
// The filter's conditions, only those it has, with their values as $1,
// $2, ...: a plain range on day (no "$n = '' OR ...") is what lets both
// databases seek to the days in the runs_by_day index instead of reading
// all of it.
struct SqlFilter {
  // Always true, so each condition can be appended with a leading AND, and an empty filter still
  // gives a valid WHERE.
  std::string Where = "1 = 1";
  std::vector<SqlParam> Params;
};

SqlFilter FilterOf(const RecordFilter& f) {
  SqlFilter out;
  out.Where += RecordConditions(f, &out.Params);
  return out;
}

// The runs a yield or a failure count covers.
SqlFilter CountedFilterOf(const RecordFilter& f) {
  SqlFilter out = FilterOf(f);
  if (!f.IncludeSimulated) {
    out.Params.push_back(std::string(board_backend::kSimulated));
    // The value is pushed first, so the list's size is its own 1-based number: after two filter
    // values this one is $3.
    out.Where += " AND board_backend <> $" + std::to_string(out.Params.size());
  }
  return out;
}

// Both stores hand values over as text; a NULL counts as 0.
int64_t Count(const std::optional<std::string>& text) {
  return text ? std::atoll(text->c_str()) : 0;
}

// Returns false so a caller can end with it directly. Call it before running anything else on db,
// whose last error it reads.
bool Fail(SqlDb& db, const std::string& what, std::string* error) {
  *error = what + ": " + db.Error();
  return false;
}
}  // namespace

// Numbers continue from what params already holds, so a caller may have placed its own values
// first. With params empty, no FromDay, ToDay 2024-03-05 and PartNumber A, the result is " AND day
// <= $1 AND part_number = $2". Both day bounds are inclusive. The prefix goes before the column
// name, for a query that names its table.
std::string RecordConditions(const RecordFilter& f, std::vector<SqlParam>* params,
                             const std::string& prefix) {
  std::string sql;
  for (const auto& [condition, value] :
       {std::pair<const char*, const std::string&>{"day >=", f.FromDay},
        {"day <=", f.ToDay},
        {"part_number =", f.PartNumber}}) {
    if (value.empty()) continue;
    params->push_back(value);
    sql += " AND " + prefix + condition + " $" + std::to_string(params->size());
  }
  return sql;
}

// The column order is what Summary reads by position, so change the two together. A run whose
// verdict is neither passed nor failed still counts in COUNT(*), so passed and failed need not add
// up to the runs.
std::string SummaryStatement(const RecordFilter& filter, std::vector<SqlParam>* params) {
  // first_test is kept over all runs of a board as records are saved, so a
  // board retested today does not count as first tested today.
  const SqlFilter where = CountedFilterOf(filter);
  std::string sql = std::string(
                        "SELECT day, part_number, COUNT(*),"
                        " SUM(CASE WHEN verdict = 'passed' THEN 1 ELSE 0 END),"
                        " SUM(CASE WHEN verdict = 'failed' THEN 1 ELSE 0 END), SUM(first_test),"
                        " SUM(CASE WHEN first_test = 1 AND verdict = 'passed' THEN 1 ELSE 0 END)"
                        " FROM runs WHERE ") +
                    where.Where + " GROUP BY day, part_number ORDER BY day, part_number";
  *params = where.Params;
  return sql;
}

bool Summary(SqlDb& db, const RecordFilter& filter, std::vector<SummaryRow>* rows,
             std::string* error) {
  std::vector<SqlParam> params;
  const std::string sql = SummaryStatement(filter, &params);
  rows->clear();
  const bool ok = db.Exec(sql, params, [rows](const SqlRow& row) {
    rows->push_back({row[0].value_or(""), row[1].value_or(""), Count(row[2]), Count(row[3]),
                     Count(row[4]), Count(row[5]), Count(row[6])});
  });
  return ok || Fail(db, "cannot summarise the records", error);
}

// Merges the variants of a day into one row by comparing with the last row only, so rows must
// arrive grouped by day. Rows of 5 and 3 runs on one day become one of 8. An empty partNumber
// takes every variant and leaves the merged rows' part number empty.
std::vector<SummaryRow> YieldByDay(const std::vector<SummaryRow>& rows,
                                   const std::string& partNumber) {
  std::vector<SummaryRow> days;  // the summary comes ordered by day
  for (const auto& r : rows) {
    if (!partNumber.empty() && r.PartNumber != partNumber) continue;
    if (days.empty() || days.back().Day != r.Day) days.push_back({r.Day, partNumber});
    SummaryRow& d = days.back();
    d.Runs += r.Runs;
    d.Passed += r.Passed;
    d.Failed += r.Failed;
    d.FirstTests += r.FirstTests;
    d.FirstPasses += r.FirstPasses;
  }
  return days;
}

bool Pareto(SqlDb& db, const RecordFilter& filter, std::vector<ParetoRow>* rows,
            std::string* error) {
  const SqlFilter where = CountedFilterOf(filter);
  const std::string sql = std::string(
                              "SELECT failure_label, COUNT(*) AS n FROM runs"
                              " WHERE verdict = 'failed' AND ") +
                          where.Where + " GROUP BY failure_label ORDER BY n DESC, failure_label";
  // Equal counts are ordered by label, so the list does not shuffle between reads.
  rows->clear();
  const bool ok = db.Exec(sql, where.Params, [rows](const SqlRow& row) {
    rows->push_back({row[0].value_or(""), Count(row[1])});
  });
  return ok || Fail(db, "cannot count the failures", error);
}

bool History(SqlDb& db, int32_t serial, std::vector<RunRecord>* runs, std::string* error) {
  std::vector<std::string> ids;
  if (!db.Exec("SELECT id FROM runs WHERE serial_no = $1 ORDER BY started_at, id",
               {std::to_string(serial)},
               [&ids](const SqlRow& row) { ids.push_back(row[0].value_or("")); })) {
    return Fail(db, "cannot find the runs of the board", error);
  }
  RecordStore store(db);
  runs->clear();
  // Loading starts only after the id query has finished, so no statement runs inside another's row
  // callback. If a load fails, runs keeps the records read before it.
  for (const auto& id : ids) {
    auto record = store.Load(id);
    if (!record) {
      *error = store.Error();
      return false;
    }
    runs->push_back(std::move(*record));
  }
  return true;
}

// Reads whole rows in one statement; RecordFromRow depends on the columns coming in RunColumns
// order.
bool RecentRuns(SqlDb& db, int limit, std::vector<RunRecord>* runs, std::string* error) {
  runs->clear();
  if (!db.Exec("SELECT " + RunColumns() +
                   " FROM runs WHERE verdict IN ('passed', 'failed')"
                   " ORDER BY ended_at DESC, id LIMIT $1",
               {std::to_string(limit)},
               [runs](const SqlRow& row) { runs->push_back(RecordFromRow(row)); })) {
    return Fail(db, "cannot read the newest runs", error);
  }
  return true;
}

bool ForEachRunId(SqlDb& db, const RecordFilter& filter,
                  const std::function<void(const std::string&)>& onId, std::string* error) {
  std::vector<std::string> ids;
  // Uses the plain filter, so simulated runs are listed whatever IncludeSimulated says.
  const SqlFilter where = FilterOf(filter);
  const bool ok =
      db.Exec(std::string("SELECT id FROM runs WHERE ") + where.Where + " ORDER BY started_at, id",
              where.Params, [&ids](const SqlRow& row) { ids.push_back(row[0].value_or("")); });
  if (!ok) return Fail(db, "cannot list the records", error);
  // The ids are complete before the first call, so onId may itself query db, as the export does
  // when it loads each record.
  for (const auto& id : ids) onId(id);
  return true;
}
