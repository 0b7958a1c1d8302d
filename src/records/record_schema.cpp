#include "records/record_schema.h"

#include <cstdlib>
#include <vector>

namespace {
struct Migration {
  bool localOnly;  // the station's file only, not the line's server
  const char* sql;
};

// Append only: a database that has had step n never sees it again. Column
// types are those both databases read the same way.
const std::vector<std::vector<Migration>> kMigrations = {
    // 1: the records.
    {
        {false,
         "CREATE TABLE runs ("
         " id TEXT PRIMARY KEY, revision INTEGER NOT NULL,"
         " station TEXT NOT NULL, program_version TEXT NOT NULL,"
         " started_at TEXT NOT NULL, ended_at TEXT NOT NULL, sequence TEXT NOT NULL,"
         " part_number TEXT NOT NULL, hardware_type TEXT NOT NULL, chip_serial TEXT NOT NULL,"
         " serial_found INTEGER, serial_written INTEGER, serial_no INTEGER,"
         " software_version TEXT NOT NULL, application_id INTEGER NOT NULL,"
         " self_test INTEGER NOT NULL, frames_sent INTEGER NOT NULL,"
         " frames_echoed INTEGER NOT NULL, frames_in_error INTEGER NOT NULL,"
         " verdict TEXT NOT NULL, failure_reason TEXT NOT NULL, failure_report TEXT NOT NULL,"
         " failure_label TEXT NOT NULL)"},
        {false,
         "CREATE TABLE run_stages ("
         " run_id TEXT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
         " position INTEGER NOT NULL, title TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
         " PRIMARY KEY (run_id, position))"},
        {false,
         "CREATE TABLE run_logs ("
         " run_id TEXT PRIMARY KEY REFERENCES runs(id) ON DELETE CASCADE, lines TEXT NOT NULL)"},
        // Which revision of each record the line's server has.
        {true, "ALTER TABLE runs ADD COLUMN forwarded_revision INTEGER NOT NULL DEFAULT 0"},
    },
    // 2: what the views look for: a board's runs, a day's runs, failures.
    {
        {false, "CREATE INDEX runs_by_serial ON runs (serial_no, started_at)"},
        {false, "CREATE INDEX runs_by_end ON runs (ended_at)"},
        {false, "CREATE INDEX runs_by_failure ON runs (verdict, failure_label)"},
        {true,
         "CREATE INDEX runs_pending ON runs (started_at) WHERE revision > forwarded_revision"},
    },
    // 3: the yield kept as records are saved, so a summary over millions of
    // runs is one pass over an index: each run's day, and whether it is its
    // board's first test (the earliest run of its serial number that was
    // not abandoned; a run without a number is a first test of its own).
    {
        {false, "ALTER TABLE runs ADD COLUMN day TEXT NOT NULL DEFAULT ''"},
        {false, "ALTER TABLE runs ADD COLUMN first_test INTEGER NOT NULL DEFAULT 0"},
        {false, "UPDATE runs SET day = substr(ended_at, 1, 10)"},
        {false,
         "UPDATE runs SET first_test = 1 WHERE verdict <> 'abandoned' AND (serial_no IS NULL OR"
         " id IN (SELECT id FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY serial_no"
         " ORDER BY started_at, id) AS n FROM runs"
         " WHERE verdict <> 'abandoned' AND serial_no IS NOT NULL) AS firsts WHERE n = 1))"},
        {false, "CREATE INDEX runs_by_day ON runs (day, part_number, verdict, first_test)"},
    },
    // 4: records the server refused, kept on the station and left out of
    // forwarding (by this program version) until they are retried.
    {
        {true, "ALTER TABLE runs ADD COLUMN set_aside_revision INTEGER NOT NULL DEFAULT 0"},
        {true, "ALTER TABLE runs ADD COLUMN set_aside_version TEXT NOT NULL DEFAULT ''"},
        {true, "ALTER TABLE runs ADD COLUMN set_aside_reason TEXT NOT NULL DEFAULT ''"},
    },
};

bool Fail(SqlDb& db, const std::string& what, std::string* error) {
  *error = what + ": " + db.Error();
  return false;
}
}  // namespace

int RecordSchemaVersion() { return static_cast<int>(kMigrations.size()); }

bool MigrateRecords(SqlDb& db, std::string* error, int target) {
  SqlTransaction transaction(db);
  if (!transaction.Open()) return Fail(db, "cannot lock the records", error);
  if (!db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}))
    return Fail(db, "cannot create the schema version", error);
  std::vector<SqlRow> rows;
  if (!db.Query("SELECT version FROM schema_version", {}, &rows))
    return Fail(db, "cannot read the schema version", error);
  const int version = rows.empty() || !rows[0][0] ? 0 : std::atoi(rows[0][0]->c_str());
  if (version > RecordSchemaVersion()) {
    *error = "the records are of a newer program (schema " + std::to_string(version) + ")";
    return false;
  }
  if (version >= target) return true;
  for (int step = version; step < target; ++step) {
    for (const Migration& m : kMigrations[step]) {
      if (m.localOnly && db.IsServer()) continue;
      if (!db.Exec(m.sql, {})) return Fail(db, "migration " + std::to_string(step + 1), error);
    }
  }
  const std::string reached = std::to_string(target);
  bool saved = rows.empty() ? db.Exec("INSERT INTO schema_version (version) VALUES ($1)", {reached})
                            : db.Exec("UPDATE schema_version SET version = $1", {reached});
  if (!saved || !transaction.Commit()) return Fail(db, "cannot save the schema version", error);
  return true;
}
