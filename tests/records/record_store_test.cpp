// The station's record file: records come back as saved, a record saved
// again keeps its newest revision, and an older file is migrated in place.
#include "records/record_store.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "record_samples.h"
#include "records/record_queries.h"
#include "records/record_schema.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {

// Leaves the file without a schema, so a case can migrate it to a version of its own choosing. A
// failed open is recorded as a non-fatal failure and the null pointer still goes back, so the
// caller has to check it before use.
std::unique_ptr<SqliteDb> OpenFile(const std::string& path) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  EXPECT_TRUE(db) << error;
  return db;
}

// Cases also reopen a file through this, so migrating a file that is already at the newest version
// has to succeed and change none of its records. The && keeps a failed open from being
// dereferenced; after a failed migration the connection is still returned, with the failure
// recorded.
std::unique_ptr<SqliteDb> OpenMigrated(const std::string& path) {
  auto db = OpenFile(path);
  std::string error;
  EXPECT_TRUE(db && MigrateRecords(*db, &error)) << error;
  return db;
}

// The table name is joined into the statement because SQL cannot bind an identifier, so pass fixed
// names only. Without a row the result is -1, which no real count can equal, so the caller's
// comparison fails too.
int64_t Count(SqlDb& db, const std::string& table) {
  std::vector<SqlRow> rows;
  EXPECT_TRUE(db.Query("SELECT COUNT(*) FROM " + table, {}, &rows)) << db.Error();
  return rows.empty() ? -1 : std::atoll(rows[0][0]->c_str());
}

TEST(RecordStoreTest, RecordComesBackAsSavedAcrossConnections) {
  TempDir dir;
  // The serial found is -1 and the one written is 124. Both have to come back as they are, and
  // SerialNo() has to prefer the written one: 124, not -1.
  RunRecord saved = SampleRun("a1", "2026-12-14T08:00:00.000Z", verdict::kFailed, -1);
  saved.SerialWritten = 124;
  saved.FailureReason = "No hopper\r\n";
  saved.FailureReport = "Failure reason is: No hopper\r\n";
  // Commas, both kinds of quotes and empty lines would show a log that is split or quoted wrongly.
  // The empty last line is the one a plain split at line ends tends to lose.
  saved.Log = {"line with, comma", "", "quote \" and 'single'", ""};
  {
    // The block closes this connection before the next one opens, so what is loaded below comes
    // from the file and not from anything the first store still holds.
    auto db = OpenMigrated(dir.File("r.sqlite3"));
    RecordStore store(*db);
    bool stored = false;
    ASSERT_TRUE(store.Save(saved, &stored)) << store.Error();
    EXPECT_TRUE(stored);
  }
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  RecordStore store(*db);
  auto loaded = store.Load("a1");
  ASSERT_TRUE(loaded) << store.Error();
  EXPECT_EQ(loaded->FailureReason, "No hopper\r\n");
  EXPECT_EQ(loaded->FailureReport, saved.FailureReport);
  EXPECT_EQ(loaded->SerialFound, -1);
  EXPECT_EQ(loaded->SerialWritten, 124);
  EXPECT_EQ(loaded->SerialNo(), 124);
  EXPECT_EQ(loaded->Log, saved.Log) << "empty lines, the last one too, are kept";
  ASSERT_EQ(loaded->Stages.size(), 2u);
  EXPECT_EQ(loaded->Stages[0].Title, "Program the USB Interface");
  EXPECT_EQ(loaded->Stages[0].DurationMs, 300);
  // An unknown id gives no record and also leaves Error() empty. That is how a caller tells "not
  // there" from a read that failed.
  EXPECT_FALSE(store.Load("missing"));
  EXPECT_TRUE(store.Error().empty());
}

TEST(RecordStoreTest, WhoRanTheBoardAndWithWhatSurvivesTheFile) {
  TempDir dir;
  const RunRecord saved =
      WithWhoAndWhat(SampleRun("w1", "2026-12-14T08:00:00.000Z", verdict::kFailed, 7));
  {
    auto db = OpenMigrated(dir.File("r.sqlite3"));
    RecordStore store(*db);
    ASSERT_TRUE(store.Save(saved)) << store.Error();
  }
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  auto loaded = RecordStore(*db).Load("w1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(WhoAndWhatText(*loaded), WhoAndWhatText(saved));
  // The columns are also read directly: a save and a load that mixed up two columns in the same
  // way would still agree with each other above.
  std::vector<SqlRow> rows;
  ASSERT_TRUE(
      db->Query("SELECT board_backend, part_number_end, self_test_code FROM runs", {}, &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "simulated");
  EXPECT_EQ(rows[0][1], "DN-2020");
  // The sample's code is 0x12, and the query hands numbers over as decimal text, hence "18".
  EXPECT_EQ(rows[0][2], "18");
}

TEST(RecordStoreTest, ASaveAgainKeepsTheNewestRevisionOnly) {
  TempDir dir;
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  RecordStore store(*db);
  RunRecord passed = SampleRun("a1", "2026-12-14T08:00:00.000Z", verdict::kPassed, 7);
  RunRecord failed = passed;
  failed.Revision = 2;
  failed.Verdict = verdict::kFailed;
  failed.FailureReason = "Board failure detected by operator\r\n";
  // One stage fewer than the first revision, so the stage count at the end can tell replaced from
  // merged: 1 if the old stages went, more if any of them stayed.
  failed.Stages.pop_back();

  // The rows run in order against the same file, so each expectation depends on the saves before
  // it; moving a row changes what the later ones mean.
  struct Case {
    const RunRecord* record;
    bool stored;
    const char* verdictAfter;
  };
  const Case cases[] = {
      {&passed, true, verdict::kPassed},
      {&passed, false, verdict::kPassed},  // a repeat changes nothing
      {&failed, true, verdict::kFailed},
      {&passed, false, verdict::kFailed},  // an older revision never wins
      {&failed, false, verdict::kFailed},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a Save that never sets the flag fails the
    // case. Save itself returns true even when it stores nothing: false is for errors, the flag
    // for whether the record was taken.
    bool stored = !c.stored;
    ASSERT_TRUE(store.Save(*c.record, &stored)) << store.Error();
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(store.Load("a1")->Verdict, c.verdictAfter);
  }
  EXPECT_EQ(Count(*db, "runs"), 1);
  EXPECT_EQ(Count(*db, "run_stages"), 1) << "the stages of the newest revision only";
  // The sample's log has three lines, yet one row is expected: the table holds a run's whole log
  // in a single row.
  EXPECT_EQ(Count(*db, "run_logs"), 1);
}

TEST(RecordStoreTest, PendingUntilForwardedAtItsNewestRevision) {
  TempDir dir;
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  RecordStore store(*db);
  RunRecord r = SampleRun("a1", "2026-12-14T08:00:00.000Z", verdict::kPassed, 7);
  ASSERT_TRUE(store.Save(SampleRun("a0", "2026-12-14T07:00:00.000Z", verdict::kPassed, 6)));
  ASSERT_TRUE(store.Save(r));
  std::vector<std::pair<std::string, int32_t>> pending;
  ASSERT_TRUE(store.Pending(10, "", &pending));
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].first, "a0") << "oldest first";
  ASSERT_TRUE(store.MarkForwarded("a0", 1));
  ASSERT_TRUE(store.MarkForwarded("a1", 1));
  // The vector still holds the two entries from before, so this passes only if Pending replaces
  // its contents instead of adding to them.
  ASSERT_TRUE(store.Pending(10, "", &pending));
  EXPECT_TRUE(pending.empty());
  // Forwarding was noted for revision 1 only, so saving revision 2 makes the run pending again,
  // and the entry carries the new revision number.
  r.Revision = 2;
  ASSERT_TRUE(store.Save(r));
  ASSERT_TRUE(store.Pending(10, "", &pending));
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0], std::make_pair(std::string("a1"), 2));
}

TEST(RecordStoreTest, OlderFileIsMigratedKeepingItsRecordsAndTheirYield) {
  TempDir dir;
  {
    // A file of the first schema with board 3's retest stored before its
    // first test, and a board that failed before it was numbered.
    auto db = OpenFile(dir.File("r.sqlite3"));
    std::string error;
    // The last argument stops the migration at version 1. The rows then go in by plain SQL that
    // names only columns this version has.
    ASSERT_TRUE(MigrateRecords(*db, &error, 1)) << error;
    // Each text gives the first four columns (id, started_at, serial_no, verdict); the rest of the
    // SELECT is the same for the three rows. NULL is the board that never got a number.
    for (const char* row : {"'retest', '2026-12-02T08:00:00.000Z', 3, 'passed'",
                            "'first', '2026-12-01T08:00:00.000Z', 3, 'failed'",
                            "'blank', '2026-12-01T09:00:00.000Z', NULL, 'failed'"}) {
      ASSERT_TRUE(db->Exec(
          std::string("INSERT INTO runs (id, started_at, serial_no, verdict, revision, station,"
                      " program_version, ended_at, sequence, part_number, hardware_type,"
                      " chip_serial, software_version, application_id, self_test, frames_sent,"
                      " frames_echoed, frames_in_error, failure_reason, failure_report,"
                      " failure_label) SELECT ") +
              row +
              ", 1, 'old', '2.0', '2026-12-01T10:00:00.000Z', 'retest', 'DN-2010', 'USB Power',"
              " 'DK', '', 1, 1, 0, 0, 0, '', '', ''",
          {}))
          << db->Error();
    }
  }
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  std::vector<SqlRow> rows;
  ASSERT_TRUE(db->Query("SELECT version FROM schema_version", {}, &rows));
  EXPECT_EQ(rows.at(0).at(0), std::to_string(RecordSchemaVersion()));
  // Emptied so that the version row cannot be counted among the runs below.
  rows.clear();
  // The migration has to work out first_test for rows stored without it. Board 3 has runs on
  // December 1 and 2, so "first" gets the mark although "retest" was inserted earlier; "blank" has
  // no serial to share with another run and counts as a first test of its own.
  ASSERT_TRUE(db->Query("SELECT id FROM runs WHERE first_test = 1 ORDER BY id", {}, &rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "blank");
  EXPECT_EQ(rows[1][0], "first");
  std::vector<SummaryRow> summary;
  std::string error;
  ASSERT_TRUE(Summary(*db, {}, &summary, &error)) << error;
  // One day only: both first tests started on December 1, and the retest on December 2 adds no row
  // of its own.
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].Day, "2026-12-01");
  EXPECT_EQ(summary[0].FirstTests, 2);
  auto old = RecordStore(*db).Load("retest");
  ASSERT_TRUE(old);
  EXPECT_EQ(WhoAndWhatText(*old), WhoAndWhatText(RunRecord{})) << "said nothing, says nothing";
}

TEST(RecordStoreTest, FirstTestFollowsStartTimeWhateverOrderRecordsArriveIn) {
  TempDir dir;
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  RecordStore store(*db);
  // Forwarded from three stations: the board's first test arrives last,
  // an abandoned earlier run never counts.
  for (const RunRecord& r :
       {SampleRun("later", "2026-12-03T08:00:00.000Z", verdict::kPassed, 9),
        SampleRun("middle", "2026-12-02T08:00:00.000Z", verdict::kFailed, 9),
        SampleRun("abandoned", "2026-12-01T07:00:00.000Z", verdict::kAbandoned, 9),
        SampleRun("earliest", "2026-12-01T08:00:00.000Z", verdict::kFailed, 9)}) {
    // A save may have to take the mark from a run already stored. For board 9 it goes from "later"
    // to "middle", stays there when "abandoned" arrives, and ends at "earliest".
    ASSERT_TRUE(store.Save(r)) << store.Error();
  }
  std::vector<SqlRow> rows;
  // Asks for marked runs without naming one, so a mark left behind on "later" or "middle" would
  // show as a second row.
  ASSERT_TRUE(db->Query("SELECT id FROM runs WHERE first_test = 1", {}, &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "earliest");
}

TEST(RecordStoreTest, FileOfANewerProgramIsRefused) {
  TempDir dir;
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  ASSERT_TRUE(db->Exec("UPDATE schema_version SET version = 99", {}));
  std::string error;
  EXPECT_FALSE(MigrateRecords(*db, &error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST(RecordStoreTest, ReadOnlyOpenNeverCreatesOrChanges) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(SqliteDb::Open(dir.File("none.sqlite3"), SqliteDb::Mode::ReadOnly, &error));
  // The returned connection is a temporary and closes at the end of this statement, before the
  // file is opened read only.
  OpenMigrated(dir.File("r.sqlite3"));
  auto db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::ReadOnly, &error);
  ASSERT_TRUE(db) << error;
  RecordStore store(*db);
  EXPECT_FALSE(store.Save(SampleRun("x", "2026-12-14T08:00:00.000Z", verdict::kPassed, 1)));
}

TEST(RecordStoreTest, ValuesAreBoundNeverPartOfTheStatement) {
  TempDir dir;
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  RecordStore store(*db);
  // Pasted into a statement, this text would end its literal and start a second command. It serves
  // as id, part number and failure reason, so both the save and the lookup by id meet it.
  const std::string hostile = "x'); DROP TABLE runs; --";
  RunRecord r =
      SampleRun(hostile, "2026-12-14T08:00:00.000Z", verdict::kFailed, 1, hostile, hostile);
  ASSERT_TRUE(store.Save(r)) << store.Error();
  auto loaded = store.Load(hostile);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->PartNumber, hostile);
  EXPECT_EQ(Count(*db, "runs"), 1);
}

#ifndef _WIN32  // another user and file modes as POSIX has them
// Another user's file, which this user may read but not write (the file and
// its folder): read only means nothing is written, not even the
// write-ahead log's index. As root the reader runs as nobody.
TEST(RecordStoreTest, AnotherUsersFileOpensReadOnly) {
  TempDir dir;
  const std::string folder = dir.File("theirs");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/records.sqlite3";
  {
    // The connection has to close before the modes change below, while files beside the database
    // can still be made and removed.
    auto db = OpenMigrated(path);
    RecordStore store(*db);
    ASSERT_TRUE(store.Save(SampleRun("a1", "2026-12-14T08:00:00.000Z", verdict::kPassed, 5)));
  }
  // The temporary folder may be closed to other users; without search permission here the child
  // could not reach the file at all.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  // Read and search but no write: SQLite cannot create a file of its own beside the database.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports by exit code, since a failed gtest check in it would not reach the parent.
  // It leaves with _exit so that TempDir's destructor does not run here and remove the folder
  // under the parent.
  if (child == 0) {
    // Root is not held back by file modes, so it has to step down for the case to mean anything.
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    std::string error;
    auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
    if (!db) _exit(11);
    std::vector<SummaryRow> rows;
    if (!Summary(*db, {}, &rows, &error) || rows.size() != 1 || rows[0].Runs != 1) {
      std::fprintf(stderr, "%s\n", error.c_str());
      _exit(12);
    }
    if (db->Exec("DELETE FROM runs", {})) _exit(13);  // refused, not merely unused
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // EXPECT and not ASSERT, so that a failing child still lets the next line run.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  chmod(folder.c_str(), 0755);  // so the folder can be removed
}

#endif

}  // namespace

namespace {

TEST(RecordStoreLabelTest, NewestNoteOfEachRunIsKept) {
  TempDir dir;
  auto db = OpenMigrated(dir.File("r.sqlite3"));
  ASSERT_TRUE(db);
  RecordStore store(*db);
  // No run is saved in this case: notes are kept by run id alone and need no record in the file.
  EXPECT_FALSE(store.LabelOf("r1"));
  ASSERT_TRUE(store.NoteLabel(
      "r1", {label_status::kNotPrinted, "zpl 10.0.0.7:9100", "2027-01-05T08:00:01.000Z",
             "cannot connect to 10.0.0.7:9100: Connection refused"}));
  // The quote in the path checks that the printer's text is stored as a value.
  ASSERT_TRUE(store.NoteLabel(
      "r1", {label_status::kPrinted, "pdf /srv/a'b.pdf", "2027-01-05T08:05:00.000Z", ""}));
  ASSERT_TRUE(store.NoteLabel("r2", {label_status::kPrinted, "printer labels", "t", ""}));
  const auto note = store.LabelOf("r1");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->Status, "printed");
  EXPECT_EQ(note->Printer, "pdf /srv/a'b.pdf");
  EXPECT_EQ(note->At, "2027-01-05T08:05:00.000Z");
  // The second note replaces the first as a whole; the earlier connection problem must not linger
  // beside a printed status.
  EXPECT_EQ(note->Problem, "");
  EXPECT_EQ(store.LabelOf("r2")->Printer, "printer labels");
}

}  // namespace
