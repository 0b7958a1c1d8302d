#include "records/record_queries.h"

#include <cstdlib>

#include "records/record_store.h"

namespace {
// The filter's three values are $1 (part), $2 (from day), $3 (to day).
const char* const kFilter =
    "($1 = '' OR part_number = $1) AND ($2 = '' OR day >= $2) AND ($3 = '' OR day <= $3)";

std::vector<SqlParam> FilterParams(const RecordFilter& f) {
  return {f.PartNumber, f.FromDay, f.ToDay};
}

int64_t Count(const std::optional<std::string>& text) {
  return text ? std::atoll(text->c_str()) : 0;
}

bool Fail(SqlDb& db, const std::string& what, std::string* error) {
  *error = what + ": " + db.Error();
  return false;
}
}  // namespace

bool Summary(SqlDb& db, const RecordFilter& filter, std::vector<SummaryRow>* rows,
             std::string* error) {
  // first_test is kept over all runs of a board as records are saved, so a
  // board retested today does not count as first tested today.
  const std::string sql =
      std::string(
          "SELECT day, part_number, COUNT(*),"
          " SUM(CASE WHEN verdict = 'passed' THEN 1 ELSE 0 END),"
          " SUM(CASE WHEN verdict = 'failed' THEN 1 ELSE 0 END), SUM(first_test),"
          " SUM(CASE WHEN first_test = 1 AND verdict = 'passed' THEN 1 ELSE 0 END)"
          " FROM runs WHERE ") +
      kFilter + " GROUP BY day, part_number ORDER BY day, part_number";
  rows->clear();
  const bool ok = db.Exec(sql, FilterParams(filter), [rows](const SqlRow& row) {
    rows->push_back({row[0].value_or(""), row[1].value_or(""), Count(row[2]), Count(row[3]),
                     Count(row[4]), Count(row[5]), Count(row[6])});
  });
  return ok || Fail(db, "cannot summarise the records", error);
}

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
  const std::string sql = std::string(
                              "SELECT failure_label, COUNT(*) AS n FROM runs"
                              " WHERE verdict = 'failed' AND ") +
                          kFilter + " GROUP BY failure_label ORDER BY n DESC, failure_label";
  rows->clear();
  const bool ok = db.Exec(sql, FilterParams(filter), [rows](const SqlRow& row) {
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

bool ForEachRunId(SqlDb& db, const RecordFilter& filter,
                  const std::function<void(const std::string&)>& onId, std::string* error) {
  std::vector<std::string> ids;
  const bool ok = db.Exec(
      std::string("SELECT id FROM runs WHERE ") + kFilter + " ORDER BY started_at, id",
      FilterParams(filter), [&ids](const SqlRow& row) { ids.push_back(row[0].value_or("")); });
  if (!ok) return Fail(db, "cannot list the records", error);
  for (const auto& id : ids) onId(id);
  return true;
}
