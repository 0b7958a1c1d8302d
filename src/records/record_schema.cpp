#include "records/record_schema.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "records/line_summary.h"

namespace {
const char* const kRecordsSaveTemplate = R"sql(
CREATE @OR_REPLACE@FUNCTION records_save(run json, stages json, log text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
  r runs;
  changed integer;
  first integer;
BEGIN
  r := json_populate_record(NULL::runs, run);
@ACCOUNT_CHECK@
  IF EXISTS (SELECT 1 FROM runs WHERE id = r.id AND station <> r.station) THEN
    RAISE EXCEPTION 'record % belongs to another station', r.id USING ERRCODE = '42501';
  END IF;
  IF r.serial_no IS NOT NULL THEN
@BOARD_LOCK@
  END IF;
  INSERT INTO runs (id, revision, station, program_version, started_at, ended_at, sequence,
      part_number, hardware_type, chip_serial, serial_found, serial_written, serial_no,
      software_version, application_id, self_test, frames_sent, frames_echoed, frames_in_error,
      verdict, failure_reason, failure_report, failure_label, day, first_test@COLUMNS@)
    VALUES (r.id, r.revision, r.station, r.program_version, r.started_at, r.ended_at, r.sequence,
      r.part_number, r.hardware_type, r.chip_serial, r.serial_found, r.serial_written,
      r.serial_no, r.software_version, r.application_id, r.self_test, r.frames_sent,
      r.frames_echoed, r.frames_in_error, r.verdict, r.failure_reason, r.failure_report,
      r.failure_label, substr(r.ended_at, 1, 10), 0@VALUES@)
    ON CONFLICT (id) DO UPDATE SET revision = excluded.revision,
      program_version = excluded.program_version, started_at = excluded.started_at,
      ended_at = excluded.ended_at, sequence = excluded.sequence,
      part_number = excluded.part_number, hardware_type = excluded.hardware_type,
      chip_serial = excluded.chip_serial, serial_found = excluded.serial_found,
      serial_written = excluded.serial_written, serial_no = excluded.serial_no,
      software_version = excluded.software_version, application_id = excluded.application_id,
      self_test = excluded.self_test, frames_sent = excluded.frames_sent,
      frames_echoed = excluded.frames_echoed, frames_in_error = excluded.frames_in_error,
      verdict = excluded.verdict, failure_reason = excluded.failure_reason,
      failure_report = excluded.failure_report, failure_label = excluded.failure_label,
      day = excluded.day@SET@
    WHERE runs.revision < excluded.revision AND runs.station = excluded.station;
  GET DIAGNOSTICS changed = ROW_COUNT;
  IF changed = 0 THEN
    RETURN false;
  END IF;
  -- The board's first test: the earliest run of its number, not abandoned.
  first := CASE WHEN r.verdict <> 'abandoned' THEN 1 ELSE 0 END;
  IF first = 1 AND r.serial_no IS NOT NULL THEN
    IF EXISTS (SELECT 1 FROM runs WHERE serial_no = r.serial_no AND first_test = 1
        AND id <> r.id AND (started_at COLLATE "C", id COLLATE "C") <
                           (r.started_at COLLATE "C", r.id COLLATE "C")) THEN
      first := 0;
    END IF;
    UPDATE runs SET first_test = 0 WHERE serial_no = r.serial_no AND first_test = 1
      AND id <> r.id AND (started_at COLLATE "C", id COLLATE "C") >
                         (r.started_at COLLATE "C", r.id COLLATE "C");
  END IF;
  UPDATE runs SET first_test = first WHERE id = r.id;
  DELETE FROM run_stages WHERE run_id = r.id;
  DELETE FROM run_logs WHERE run_id = r.id;
  INSERT INTO run_stages (run_id, position, title, duration_ms)
    SELECT r.id, n - 1, e->>'title', (e->>'duration_ms')::bigint
    FROM json_array_elements(stages) WITH ORDINALITY AS t(e, n);
  INSERT INTO run_logs (run_id, lines) VALUES (r.id, log);
  RETURN true;
END
$$)sql";

// How records_save of each step tells whose records a login may write, and
// locks the board whose first test it decides.
struct SaveRules {
  const char* accountCheck;
  const char* boardLock;
};

// Steps 5 and 6 (kept as they were, for the servers that had them): a login
// listed in station_accounts writes its own stations' records, any other
// login those of every station; an advisory lock, which any login can take
// and hold while idle, no timeout ending it.
constexpr SaveRules kSharedAdvisory = {
    R"sql(  IF EXISTS (SELECT 1 FROM station_accounts WHERE account = session_user) AND NOT EXISTS
      (SELECT 1 FROM station_accounts WHERE account = session_user AND station = r.station) THEN
    RAISE EXCEPTION 'account % may not write records of station %', session_user, r.station
      USING ERRCODE = '42501';
  END IF;)sql",
    "    PERFORM pg_advisory_xact_lock(7420613, r.serial_no);"};

// Step 8: a login writes only the records of the stations station_accounts
// gives it, unless the administrator trusts it with every station's
// (shared_logins) or it could write the tables itself (the owner, a
// superuser). The board's lock is a row lock, taken only in here, ended
// with the caller's transaction and waited for at most lock_timeout.
constexpr SaveRules kPerStationRowLock = {
    R"sql(  IF NOT pg_has_role(session_user, current_user, 'USAGE')
      AND NOT EXISTS (SELECT 1 FROM shared_logins WHERE account = session_user)
      AND NOT EXISTS (SELECT 1 FROM station_accounts
                      WHERE account = session_user AND station = r.station) THEN
    RAISE EXCEPTION 'account % may not write records of station %', session_user, r.station
      USING ERRCODE = '42501',
      HINT = 'station_accounts lists each account''s own station (docs/records.md)';
  END IF;)sql",
    R"sql(    INSERT INTO board_locks (serial_no) VALUES (r.serial_no) ON CONFLICT DO NOTHING;
    PERFORM 1 FROM board_locks WHERE serial_no = r.serial_no FOR UPDATE;)sql"};

// The owner's records_save: step 5 made it, later steps that add columns
// or change its rules remake it (the grants on it stay).
std::string RecordsSaveSql(bool replace, const std::vector<std::string>& textColumns,
                           const std::vector<std::string>& numberColumns,
                           const SaveRules& rules = kSharedAdvisory) {
  std::string columns, values, set;
  const auto add = [&](const std::string& c, bool text) {
    columns.append(", ").append(c);
    // A station of an earlier version sends no such text: it is empty.
    values.append(text ? ", COALESCE(r." : ", r.").append(c).append(text ? ", '')" : "");
    set.append(", ").append(c).append(" = excluded.").append(c);
  };
  for (const auto& c : textColumns) add(c, true);
  for (const auto& c : numberColumns) add(c, false);
  std::string sql = kRecordsSaveTemplate;
  for (const auto& [mark, text] :
       {std::pair<std::string, std::string>{"@OR_REPLACE@", replace ? "OR REPLACE " : ""},
        {"@COLUMNS@", columns},
        {"@VALUES@", values},
        {"@SET@", set},
        {"@ACCOUNT_CHECK@", rules.accountCheck},
        {"@BOARD_LOCK@", rules.boardLock}}) {
    sql.replace(sql.find(mark), mark.size(), text);
  }
  return sql;
}

enum class Where { Both, LocalOnly, ServerOnly };
struct Migration {
  Where where;
  std::string sql;
};
constexpr Where kBoth = Where::Both;
constexpr Where kLocal = Where::LocalOnly;    // the station's file only
constexpr Where kServer = Where::ServerOnly;  // the line's server only

std::vector<Migration> LineSummaryStep() {
  std::vector<Migration> step;
  for (const bool server : {false, true}) {
    const Where where = server ? kServer : kLocal;
    for (auto& sql : LineSummarySchemaSql(server)) step.push_back({where, std::move(sql)});
    for (auto& sql : LineSummaryFillSql(server)) step.push_back({where, std::move(sql)});
  }
  // Side by side, the board times in order of station or operator: the
  // percentiles of a year are one pass over an index, no sort.
  for (const auto& [name, columns] :
       {std::pair<const char*, const char*>{"line_board_times_by_station",
                                            "station, board_ms, simulated, day, part_number,"
                                            " operator_account, runs"},
        {"line_board_times_by_operator",
         "operator_account, board_ms, simulated, day, part_number, station, runs"}}) {
    step.push_back(
        {kBoth, std::string("CREATE INDEX ") + name + " ON line_board_times (" + columns + ")"});
  }
  step.push_back({kBoth,
                  "CREATE INDEX runs_retests ON runs (serial_no, started_at, verdict, day,"
                  " part_number, station, operator_account, board_backend) WHERE first_test = 0"});
  step.push_back({kBoth,
                  "CREATE INDEX runs_first_tests ON runs (serial_no, day, part_number, verdict,"
                  " station, operator_account, board_backend) WHERE first_test = 1"});
  return step;
}

// The line's server as PostgreSQL's guidance for functions run with their
// owner's rights has it. Every name those functions (records_save and the
// summary's triggers, which run as the owner inside it) use is looked up in
// pg_catalog, then the records' own schema, and the caller's temporary
// objects last, so no login's temporary table or function stands in for
// the records'. No login but the owner may create anything in the schema
// or the database, not even temporary tables. The save locks the board with
// a row lock no login can take by itself (see kPerStationRowLock), and
// takes records only from the stations' own accounts unless the
// administrator has trusted a shared login with every station's.
std::vector<Migration> SafeServerStep() {
  const std::string recordsSchema =
      "(SELECT n.nspname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n"
      " ON n.oid = c.relnamespace WHERE c.oid = 'runs'::regclass)";
  std::vector<Migration> step = {
      {kServer, "CREATE TABLE board_locks (serial_no INTEGER PRIMARY KEY)"},
      {kServer, "CREATE TABLE shared_logins (account TEXT PRIMARY KEY)"},
      // A migrating role that owns neither the database nor the schema
      // revokes what it can; station-records says what is left to its
      // administrator.
      {kServer,
       "DO $$ BEGIN\n"
       "  BEGIN EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC',"
       " current_database());\n"
       "  EXCEPTION WHEN insufficient_privilege THEN NULL; END;\n"
       "  BEGIN EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC', " +
           recordsSchema +
           ");\n"
           "  EXCEPTION WHEN insufficient_privilege THEN NULL; END;\nEND $$"},
      {kServer, RecordsSaveSql(true,
                               {"operator_account", "operator_badge", "config_file",
                                "config_digest", "board_backend", "part_number_end"},
                               {"self_test_code"}, kPerStationRowLock)},
      // The functions take this path as theirs (FROM CURRENT). Set only
      // for them: with pg_catalog first nothing could be created unqualified.
      {kServer, "SELECT set_config('search_path', 'pg_catalog, ' || quote_ident(" + recordsSchema +
                    ") || ', pg_temp', true)"},
  };
  for (const char* function : {"records_save(json, json, text)", "line_run_counted()",
                               "line_run_removing()", "line_stage_counted()"}) {
    step.push_back(
        {kServer, std::string("ALTER FUNCTION ") + function + " SET search_path FROM CURRENT"});
  }
  step.push_back({kServer, "RESET search_path"});
  return step;
}

// Append only: a database that has had step n never sees it again. Column
// types are those both databases read the same way.
const std::vector<std::vector<Migration>> kMigrations = {
    // 1: the records.
    {
        {kBoth,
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
        {kBoth,
         "CREATE TABLE run_stages ("
         " run_id TEXT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
         " position INTEGER NOT NULL, title TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
         " PRIMARY KEY (run_id, position))"},
        {kBoth,
         "CREATE TABLE run_logs ("
         " run_id TEXT PRIMARY KEY REFERENCES runs(id) ON DELETE CASCADE, lines TEXT NOT NULL)"},
        // Which revision of each record the line's server has.
        {kLocal, "ALTER TABLE runs ADD COLUMN forwarded_revision INTEGER NOT NULL DEFAULT 0"},
    },
    // 2: what the views look for: a board's runs, a day's runs, failures.
    {
        {kBoth, "CREATE INDEX runs_by_serial ON runs (serial_no, started_at)"},
        {kBoth, "CREATE INDEX runs_by_end ON runs (ended_at)"},
        {kBoth, "CREATE INDEX runs_by_failure ON runs (verdict, failure_label)"},
        {kLocal,
         "CREATE INDEX runs_pending ON runs (started_at) WHERE revision > forwarded_revision"},
    },
    // 3: the yield kept as records are saved, so a summary over millions of
    // runs is one pass over an index: each run's day, and whether it is its
    // board's first test (the earliest run of its serial number that was
    // not abandoned; a run without a number is a first test of its own).
    {
        {kBoth, "ALTER TABLE runs ADD COLUMN day TEXT NOT NULL DEFAULT ''"},
        {kBoth, "ALTER TABLE runs ADD COLUMN first_test INTEGER NOT NULL DEFAULT 0"},
        {kBoth, "UPDATE runs SET day = substr(ended_at, 1, 10)"},
        {kBoth,
         "UPDATE runs SET first_test = 1 WHERE verdict <> 'abandoned' AND (serial_no IS NULL OR"
         " id IN (SELECT id FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY serial_no"
         " ORDER BY started_at, id) AS n FROM runs"
         " WHERE verdict <> 'abandoned' AND serial_no IS NOT NULL) AS firsts WHERE n = 1))"},
        {kBoth, "CREATE INDEX runs_by_day ON runs (day, part_number, verdict, first_test)"},
    },
    // 4: records the server refused, kept on the station and left out of
    // forwarding (by this program version) until they are retried.
    {
        {kLocal, "ALTER TABLE runs ADD COLUMN set_aside_revision INTEGER NOT NULL DEFAULT 0"},
        {kLocal, "ALTER TABLE runs ADD COLUMN set_aside_version TEXT NOT NULL DEFAULT ''"},
        {kLocal, "ALTER TABLE runs ADD COLUMN set_aside_reason TEXT NOT NULL DEFAULT ''"},
    },
    // 5: least privilege on the line's server. Stations write records only
    // through records_save, which runs with its owner's rights: it keeps a
    // newer revision, never lets a station replace another station's
    // record and, for the accounts listed in station_accounts, only lets
    // an account write records of its own station. The stations' role
    // needs SELECT on the tables and EXECUTE on the function, nothing more.
    {
        {kServer,
         "CREATE TABLE station_accounts (account TEXT NOT NULL, station TEXT NOT NULL,"
         " PRIMARY KEY (account, station))"},
        {kServer, RecordsSaveSql(false, {}, {})},
        {kServer, "REVOKE ALL ON FUNCTION records_save(json, json, text) FROM PUBLIC"},
    },
    // 6: who ran the board and with what (see RunRecord). Earlier records
    // keep empty texts and no code.
    {
        {kBoth, "ALTER TABLE runs ADD COLUMN operator_account TEXT NOT NULL DEFAULT ''"},
        {kBoth, "ALTER TABLE runs ADD COLUMN operator_badge TEXT NOT NULL DEFAULT ''"},
        {kBoth, "ALTER TABLE runs ADD COLUMN config_file TEXT NOT NULL DEFAULT ''"},
        {kBoth, "ALTER TABLE runs ADD COLUMN config_digest TEXT NOT NULL DEFAULT ''"},
        {kBoth, "ALTER TABLE runs ADD COLUMN board_backend TEXT NOT NULL DEFAULT ''"},
        {kBoth, "ALTER TABLE runs ADD COLUMN part_number_end TEXT NOT NULL DEFAULT ''"},
        {kBoth, "ALTER TABLE runs ADD COLUMN self_test_code INTEGER"},
        // Yields leave simulated runs out and still read only the index.
        {kBoth, "DROP INDEX runs_by_day"},
        {kBoth,
         "CREATE INDEX runs_by_day ON runs (day, part_number, verdict, first_test, board_backend)"},
        {kServer, RecordsSaveSql(true,
                                 {"operator_account", "operator_badge", "config_file",
                                  "config_digest", "board_backend", "part_number_end"},
                                 {"self_test_code"})},
    },
    // 7: the line's views kept as records are saved (see line_summary.h),
    // filled from the records there are, and the retested boards found
    // without reading every run.
    LineSummaryStep(),
    // 8: the server safe from its own logins (see SafeServerStep).
    SafeServerStep(),
    // 9: whether each run's serial label or reject tag was printed, where
    // and when (RecordStore::NoteLabel). The station's own note: the label
    // is printed after the record is saved and forwarded.
    {
        {kLocal,
         "CREATE TABLE run_labels (run_id TEXT PRIMARY KEY, status TEXT NOT NULL,"
         " printer TEXT NOT NULL, at TEXT NOT NULL, problem TEXT NOT NULL)"},
    },
    // 10: the station's messages for the factory's bus until the broker has
    // accepted them, in the order written (bus/outbox.h). A key never used
    // twice keeps that order across deletes.
    {
        {kLocal,
         "CREATE TABLE bus_outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
         " unique_id TEXT NOT NULL, name TEXT NOT NULL, kind INTEGER NOT NULL,"
         " created_ms INTEGER NOT NULL, body TEXT NOT NULL, set_aside_reason TEXT)"},
        {kLocal, "CREATE INDEX bus_outbox_by_kind ON bus_outbox (kind, seq)"},
    },
};

bool Fail(SqlDb& db, const std::string& what, std::string* error) {
  *error = what + ": " + db.Error();
  return false;
}

// The schema version a database has (0: none), or -1 when it cannot be read.
int SchemaVersionOf(SqlDb& db) {
  std::vector<SqlRow> rows;
  if (!db.Query("SELECT version FROM schema_version", {}, &rows)) return -1;
  return rows.empty() || !rows[0][0] ? 0 : std::atoi(rows[0][0]->c_str());
}
}  // namespace

bool CheckServerSchema(SqlDb& db, std::string* error) {
  const int version = SchemaVersionOf(db);
  if (version < RecordSchemaVersion()) {
    *error = "the server's records are not ready for this station (schema " +
             std::to_string(std::max(version, 0)) + ", needs " +
             std::to_string(RecordSchemaVersion()) +
             "): its administrator runs station-records migrate --server";
    return false;
  }
  return true;
}

bool CheckReadableSchema(SqlDb& db, std::string* error) {
  // The views read what step 7 made; later steps change no table they
  // read, so a file or server an older program left at 7 reads as it is.
  constexpr int kViewsSchema = 7;
  const int version = SchemaVersionOf(db);
  if (version < kViewsSchema) {
    *error = "these records are at schema " + std::to_string(std::max(version, 0)) +
             " and this program reads schema " + std::to_string(kViewsSchema) +
             ": a station brings its own file up to date when it starts; a line server's "
             "administrator runs station-records migrate --server";
    return false;
  }
  return true;
}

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
      if (m.where == (db.IsServer() ? kLocal : kServer)) continue;
      if (!db.Exec(m.sql, {})) return Fail(db, "migration " + std::to_string(step + 1), error);
    }
  }
  const std::string reached = std::to_string(target);
  bool saved = rows.empty() ? db.Exec("INSERT INTO schema_version (version) VALUES ($1)", {reached})
                            : db.Exec("UPDATE schema_version SET version = $1", {reached});
  if (!saved || !transaction.Commit()) return Fail(db, "cannot save the schema version", error);
  return true;
}
