// The kept line summary (records/line_summary.h) against a recount from
// the records themselves, through the changes records go through: a
// record sent again, a newer revision that moves the run, a board's
// earlier run arriving late, who ran it set afterwards, a run deleted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_figures.h"
#include "records/line_summary.h"
#include "records/record_schema.h"
#include "records/record_store.h"

namespace line_summary_checks {

inline std::string SummaryText(SqlDb& db) {
  std::string text;
  for (const char* sql : {"SELECT * FROM line_runs ORDER BY 1, 2, 3, 4, 5",
                          "SELECT * FROM line_board_times ORDER BY 1, 2, 3, 4, 5, 6",
                          "SELECT * FROM line_row_times ORDER BY 1, 2, 3, 4, 5, 6, 7"}) {
    EXPECT_TRUE(db.Exec(sql, {}, [&text](const SqlRow& row) {
      for (const auto& v : row) text += v.value_or("NULL") + "|";
      text += "\n";
    })) << db.Error();
    text += "--\n";
  }
  return text;
}

// The summary as the migration would fill it from the records there are now.
inline std::string Recounted(SqlDb& db) {
  SqlTransaction scratch(db);  // rolled back: the kept summary stays as it was
  EXPECT_TRUE(scratch.Open()) << db.Error();
  for (const char* table : {"line_runs", "line_board_times", "line_row_times"})
    EXPECT_TRUE(db.Exec(std::string("DELETE FROM ") + table, {})) << db.Error();
  for (const auto& sql : LineSummaryFillSql(db.IsServer()))
    EXPECT_TRUE(db.Exec(sql, {})) << db.Error();
  return SummaryText(db);
}

inline std::vector<std::string> Stations(SqlDb& db) {
  return line_figures::SideBySide(db, LineGroup::Station);
}

// Saves r and expects the summary to equal a recount.
inline void SaveAndRecount(SqlDb& db, const RunRecord& r, const char* what) {
  RecordStore store(db);
  ASSERT_TRUE(store.Save(r)) << store.Error();
  EXPECT_EQ(SummaryText(db), Recounted(db)) << what;
}

inline void KeptThroughEveryChange(SqlDb& db) {
  ASSERT_NO_FATAL_FAILURE(line_figures::Fill(db));
  const std::string filled = SummaryText(db);
  EXPECT_EQ(filled, Recounted(db));
  const auto stations = Stations(db);

  // r14 again, the same revision and then a newer one with the same
  // fields: no view changes.
  RunRecord r14 = SampleRun("r14", "2026-12-02T09:01:00.000Z", verdict::kPassed, 6);
  r14.EndedAt = "2026-12-02T09:01:52.000Z";
  r14.Station = line_figures::kA;
  r14.OperatorAccount = "alice";
  r14.BoardBackend = "hardware";
  r14.Stages = {{"Program the USB Interface", 340}, {"Finishing up", 100}};
  ASSERT_NO_FATAL_FAILURE(SaveAndRecount(db, r14, "the same revision again"));
  EXPECT_EQ(SummaryText(db), filled);
  r14.Revision = 2;
  ASSERT_NO_FATAL_FAILURE(SaveAndRecount(db, r14, "a newer revision, the same fields"));
  EXPECT_EQ(SummaryText(db), filled);
  EXPECT_EQ(Stations(db), stations);

  // A newer revision moves it: another variant, failed, other rows.
  r14.Revision = 3;
  r14.PartNumber = "DN-2020";
  r14.Verdict = verdict::kFailed;
  r14.FailureReason = "No hopper";
  r14.Stages = {{"Check the board", 700}};
  ASSERT_NO_FATAL_FAILURE(SaveAndRecount(db, r14, "a newer revision, moved"));
  EXPECT_NE(Stations(db), stations);

  // Board 6's earlier run arrives late: r14 is no longer its first test.
  RunRecord early = SampleRun("r00", "2026-12-01T07:00:00.000Z", verdict::kPassed, 6);
  early.EndedAt = "2026-12-01T07:01:01.500Z";
  ASSERT_NO_FATAL_FAILURE(SaveAndRecount(db, early, "an earlier run of a board"));

  // Who ran it set afterwards, and a run deleted with its rows.
  ASSERT_TRUE(db.Exec("UPDATE runs SET operator_account = 'carol' WHERE id = 'r00'", {}));
  EXPECT_EQ(SummaryText(db), Recounted(db)) << "the operator changed";
  ASSERT_TRUE(db.Exec("DELETE FROM runs WHERE id = 'r01'", {})) << db.Error();
  EXPECT_EQ(SummaryText(db), Recounted(db)) << "a run deleted";
}

// A database of schema 6 with records, brought to the newest: the summary
// is filled from them and the views show the figures worked out by hand.
inline void FilledByTheMigration(SqlDb& db) {
  std::string error;
  ASSERT_TRUE(MigrateRecords(db, &error, 6)) << error;
  ASSERT_NO_FATAL_FAILURE(line_figures::Fill(db));
  ASSERT_TRUE(MigrateRecords(db, &error)) << error;
  line_figures::CheckAll(db);
}

}  // namespace line_summary_checks
