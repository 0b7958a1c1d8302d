// The views a line asks for, the same over the station's file and the
// line's server: first-pass yield per variant and day, failures by reason,
// and every run of one board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/run_record.h"
#include "records/sql_db.h"

// Which runs a view covers; empty fields do not restrict. Days are
// "YYYY-MM-DD" (UTC), inclusive, and count by the run's end.
struct RecordFilter {
  std::string PartNumber;
  std::string FromDay;
  std::string ToDay;
  // Yields and failure counts leave out runs on the simulated board (a
  // demonstration, the simulator) unless asked; exports and histories
  // always have every run.
  bool IncludeSimulated = false;
};

// The filter's days and variant as SQL conditions (" AND day >= $n"...)
// over the columns named with prefix ("" or "f."), only those it has: a
// plain range on day lets both databases seek to the days in an index.
// Each value is appended to params (numbered after those there), never
// pasted into the text.
std::string RecordConditions(const RecordFilter& f, std::vector<SqlParam>* params,
                             const std::string& prefix = "");

struct SummaryRow {
  std::string Day;
  std::string PartNumber;
  int64_t Runs = 0;
  int64_t Passed = 0;
  int64_t Failed = 0;
  int64_t FirstTests = 0;   // runs that were a board's first test
  int64_t FirstPasses = 0;  // of those, the ones that passed
  // First-pass yield in percent; -1 when no board had its first test.
  double FirstPassYield() const {
    return FirstTests ? 100.0 * static_cast<double>(FirstPasses) / FirstTests : -1.0;
  }
};

struct ParetoRow {
  std::string Reason;
  int64_t Count = 0;
};

// A board's first test is the earliest run (over every station) of its
// serial number; a run of a board without a number (one that failed before
// it was numbered) counts as a first test of its own. Abandoned runs reached
// no verdict and count only as runs.
bool Summary(SqlDb& db, const RecordFilter& filter, std::vector<SummaryRow>* rows,
             std::string* error);
// The summary's statement and its values (what Summary runs; its plan can
// be looked at).
std::string SummaryStatement(const RecordFilter& filter, std::vector<SqlParam>* params);
// The summary's rows of one variant (or of all, for an empty part number)
// added up per day, oldest day first.
std::vector<SummaryRow> YieldByDay(const std::vector<SummaryRow>& rows,
                                   const std::string& partNumber);
// Failed runs grouped by reason, the most frequent first.
bool Pareto(SqlDb& db, const RecordFilter& filter, std::vector<ParetoRow>* rows,
            std::string* error);
// Every run of the board with this serial number, oldest first, with its
// stages and log.
bool History(SqlDb& db, int32_t serial, std::vector<RunRecord>* runs, std::string* error);
// The newest runs that have a verdict of passed or failed (the runs with
// a label), newest first, at most limit; without their stages and log.
bool RecentRuns(SqlDb& db, int limit, std::vector<RunRecord>* runs, std::string* error);
// The ids of the runs the filter covers, oldest first, one at a time.
bool ForEachRunId(SqlDb& db, const RecordFilter& filter,
                  const std::function<void(const std::string&)>& onId, std::string* error);
