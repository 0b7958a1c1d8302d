/*
 * Keeps run records in a database, either a station's own file or the line's server. A save opens
 * one transaction, then on a file writes the row, its first-test flag, stages and log statement by
 * statement, while on a server it hands the record as JSON to one SQL function. Reading and
 * writing share the field list's order, so column names, placeholders and row positions have to
 * stay in step. The later methods track which revisions still have to be forwarded, using columns
 * that only a station's file has.
 */
#include "records/record_store.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <tuple>

#include "records/record_fields.h"
#include "records/record_text.h"

const std::string& RunColumns() {
  static const std::string columns = [] {
    std::string list;
    for (const RecordField* field : RecordFields(field_use::kTable))
      list += (list.empty() ? "" : ", ") + std::string(field->Name);
    return list;
  }();
  return columns;
}

namespace {
// A newer revision replaces the whole row; an equal or older one is a
// repeat and leaves it alone.
std::string Upsert() {
  // The first field is taken as the key: it gets $1 but no assignment, so id has to lead the field
  // list. With the fields id and revision this gives VALUES ($1, $2) and SET revision =
  // excluded.revision.
  std::string values, updates;
  int n = 0;
  for (const RecordField* field : RecordFields(field_use::kTable)) {
    values += (n == 0 ? "$" : ", $") + std::to_string(n + 1);
    if (n > 0)
      updates += std::string(n == 1 ? "" : ", ") + field->Name + " = excluded." + field->Name;
    ++n;
  }
  return "INSERT INTO runs (" + RunColumns() + ") VALUES (" + values +
         ") ON CONFLICT (id) DO UPDATE SET " + updates + " WHERE runs.revision < excluded.revision";
}

// The record's columns as statement parameters, in RunColumns' order.
std::vector<SqlParam> ColumnValues(const RunRecord& r) {
  std::vector<SqlParam> values;
  for (const RecordField* field : RecordFields(field_use::kTable))
    values.push_back(FieldText(field->Get(r)));
  return values;
}

SqlParam Number(int64_t value) { return std::to_string(value); }
SqlParam Number(const std::optional<int32_t>& value) {
  // A missing number is stored as SQL NULL, which stays distinct from 0; an unnumbered board
  // depends on that, since the first-test rules look for NULL.
  return value ? SqlParam(std::to_string(*value)) : std::nullopt;
}
// NULL reads as 0, and so does text that does not start with a number.
int32_t IntOf(const std::optional<std::string>& text) {
  return text ? static_cast<int32_t>(std::atoll(text->c_str())) : 0;
}
std::string TextOf(const std::optional<std::string>& text) { return text.value_or(""); }

// The log's lines as one text, each ending in "\n" (the lines themselves
// hold no line breaks: the log window splits entries at them).
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + "\n";
  return joined;
}
// Undoes JoinLines: "a\n\n" gives "a" and an empty line, and an empty text gives no lines. Text
// after the last line break would not be returned, which is why JoinLines ends the last line too.
std::vector<std::string> SplitLines(const std::string& joined) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (size_t end; (end = joined.find('\n', pos)) != std::string::npos; pos = end + 1)
    lines.push_back(joined.substr(pos, end - pos));
  return lines;
}
}  // namespace

RunRecord RecordFromRow(const SqlRow& row) {
  RunRecord r;
  size_t i = 0;
  for (const RecordField* field : RecordFields(field_use::kTable)) {
    // A field without a setter still uses up its column, so the index advances either way. A row
    // shorter than the list leaves the remaining fields at their defaults.
    if (field->Set && i < row.size()) field->Set(r, row[i]);
    ++i;
  }
  return r;
}

// Returns false so that callers can write "ok || Fail(...)". It reads the database's current
// error, so call it before running another statement.
bool RecordStore::Fail(const std::string& what) {
  error_ = what + ": " + db_.Error();
  refused_ = db_.Refused();
  return false;
}

bool RecordStore::NoteLabel(const std::string& id, const LabelNote& note) {
  // One note is kept for a run: noting it again, say after a reprint, replaces the earlier one.
  if (!db_.Exec("INSERT INTO run_labels (run_id, status, printer, at, problem)"
                " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (run_id) DO UPDATE SET"
                " status = excluded.status, printer = excluded.printer, at = excluded.at,"
                " problem = excluded.problem",
                {id, note.Status, note.Printer, note.At, note.Problem}))
    return Fail("cannot note the label of record " + id);
  return true;
}

// A failed read and a run without a note both come back as nullopt, and the store's error is left
// as it was.
std::optional<LabelNote> RecordStore::LabelOf(const std::string& id) {
  std::vector<SqlRow> rows;
  if (!db_.Query("SELECT status, printer, at, problem FROM run_labels WHERE run_id = $1", {id},
                 &rows) ||
      rows.empty())
    return std::nullopt;
  LabelNote note;
  note.Status = TextOf(rows[0][0]);
  note.Printer = TextOf(rows[0][1]);
  note.At = TextOf(rows[0][2]);
  note.Problem = TextOf(rows[0][3]);
  return note;
}

// True with *stored false means that this revision or a newer one was there already; false means
// that the save failed.
bool RecordStore::Save(const RunRecord& record, bool* stored) {
  if (stored) *stored = false;
  refused_ = false;
  // From here on the storage form is used, not the caller's record, so that the row, stages and
  // log agree.
  const RunRecord r = RecordForStorage(record);
  SqlTransaction transaction(db_, r.SerialNo());
  if (!transaction.Open()) return Fail("cannot begin saving record " + r.Id);
  int64_t changed = 0;
  const std::vector<SqlParam> values = ColumnValues(r);
  // The server function also writes the stages, log and first-test flag, so this branch returns
  // before those steps and does not run the alsoInSave_ hook.
  if (db_.IsServer()) {
    if (!SaveOnServer(r, values, &changed)) return Fail("cannot save record " + r.Id);
    if (changed == 0) return true;
    if (!transaction.Commit()) return Fail("cannot commit record " + r.Id);
    if (stored) *stored = true;
    return true;
  }
  static const std::string upsert = Upsert();
  if (!db_.Exec(upsert, values, {}, &changed)) return Fail("cannot save record " + r.Id);
  if (changed == 0) return true;  // this revision (or a newer one) is there already
  if (!SetFirstTest(r)) return false;
  // The old rows go first: a newer revision may have fewer stages, and inserting a position or log
  // that is still there would break the primary key.
  if (!db_.Exec("DELETE FROM run_stages WHERE run_id = $1", {r.Id}) ||
      !db_.Exec("DELETE FROM run_logs WHERE run_id = $1", {r.Id})) {
    return Fail("cannot replace record " + r.Id);
  }
  for (size_t i = 0; i < r.Stages.size(); ++i) {
    if (!db_.Exec("INSERT INTO run_stages (run_id, position, title, duration_ms)"
                  " VALUES ($1, $2, $3, $4)",
                  {r.Id, Number(static_cast<int64_t>(i)), r.Stages[i].Title,
                   Number(r.Stages[i].DurationMs)})) {
      return Fail("cannot save the stages of record " + r.Id);
    }
  }
  if (!db_.Exec("INSERT INTO run_logs (run_id, lines) VALUES ($1, $2)", {r.Id, JoinLines(r.Log)}))
    return Fail("cannot save the log of record " + r.Id);
  // The hook runs before the commit, so what it writes through db_ is kept or dropped together
  // with the record. Its failure carries its own text, so Fail, which would report the database's
  // error, is not used.
  std::string hookError;
  if (alsoInSave_ && !alsoInSave_(db_, r, &hookError)) {
    error_ = "cannot save record " + r.Id + ": " + hookError;
    refused_ = false;
    return false;
  }
  if (!transaction.Commit()) return Fail("cannot commit record " + r.Id);
  if (stored) *stored = true;
  return true;
}

// On the line's server a station may not write the tables: the owner's
// records_save does what the lines above do, for the record's own station
// only. The record goes as one JSON object named by its columns.
bool RecordStore::SaveOnServer(const RunRecord& r, const std::vector<SqlParam>& values,
                               int64_t* changed) {
  // Values travel as JSON strings or null, numbers included; json_populate_record converts them to
  // the column types of runs.
  nlohmann::json run = nlohmann::json::object();
  size_t i = 0;
  for (const RecordField* field : RecordFields(field_use::kTable)) {
    const SqlParam& value = values[i++];
    run[field->Name] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  }
  nlohmann::json stages = nlohmann::json::array();
  for (const auto& stage : r.Stages)
    stages.push_back({{"title", stage.Title}, {"duration_ms", stage.DurationMs}});
  const auto text = [](const nlohmann::json& j) {
    // By default dump throws on invalid UTF-8; with replace the bad bytes become replacement
    // characters and the record can still be sent.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  // PostgreSQL gives a true boolean as "t". If revision 2 is stored and 2 arrives again, the
  // function returns false, *changed becomes 0 and Save reports success without storing.
  std::vector<SqlRow> rows;
  if (!db_.Query("SELECT records_save($1::json, $2::json, $3)",
                 {text(run), text(stages), JoinLines(r.Log)}, &rows)) {
    return false;
  }
  *changed = !rows.empty() && rows[0][0] && *rows[0][0] == "t" ? 1 : 0;
  return true;
}

// Whether the run is its board's first test, and the board's earlier first
// test no longer one when this run came before it (records of several
// stations arrive in any order). Inside Save's transaction, which no other
// save of the same board enters.
bool RecordStore::SetFirstTest(const RunRecord& r) {
  // An abandoned run is not a first test and leaves other runs' flags alone; a run without a
  // number is one without a lookup.
  bool first = r.Verdict != verdict::kAbandoned;
  const auto serial = r.SerialNo();
  if (first && serial) {
    std::vector<SqlRow> rows;
    if (!db_.Query("SELECT id, started_at FROM runs"
                   " WHERE serial_no = $1 AND first_test = 1 AND id <> $2",
                   {Number(serial), r.Id}, &rows)) {
      return Fail("cannot find the first test of board " + std::to_string(*serial));
    }
    for (const auto& row : rows) {
      const std::string otherId = TextOf(row[0]), otherStart = TextOf(row[1]);
      // Equal start times are decided by id, as in the migration that first filled the flag. If
      // the flagged run started at 08:00, a run from 09:00 gets 0, while one from 07:30 clears the
      // other's flag and takes it.
      if (std::tie(otherStart, otherId) < std::tie(r.StartedAt, r.Id)) {
        first = false;
      } else if (!db_.Exec("UPDATE runs SET first_test = 0 WHERE id = $1", {otherId})) {
        return Fail("cannot update the first test of board " + std::to_string(*serial));
      }
    }
  }
  // The day is the first ten characters of the end time, the form in which the views' filters
  // compare days.
  if (!db_.Exec("UPDATE runs SET first_test = $2, day = $3 WHERE id = $1",
                {r.Id, Number(first ? 1 : 0), r.EndedAt.substr(0, 10)})) {
    return Fail("cannot save record " + r.Id);
  }
  return true;
}

std::optional<RunRecord> RecordStore::Load(const std::string& id) {
  // Clearing the error first lets a caller tell a record that does not exist (nullopt, no error)
  // from a failed read.
  error_.clear();
  std::vector<SqlRow> rows;
  if (!db_.Query("SELECT " + RunColumns() + " FROM runs WHERE id = $1", {id}, &rows)) {
    Fail("cannot read record " + id);
    return std::nullopt;
  }
  if (rows.empty()) return std::nullopt;
  RunRecord record = RecordFromRow(rows[0]);
  bool ok =
      db_.Exec("SELECT title, duration_ms FROM run_stages WHERE run_id = $1 ORDER BY position",
               {id}, [&record](const SqlRow& row) {
                 record.Stages.push_back({TextOf(row[0]), std::atoll(TextOf(row[1]).c_str())});
               });
  // Skipped if the stages could not be read, so the error reported is that of the first failure.
  ok = ok && db_.Exec("SELECT lines FROM run_logs WHERE run_id = $1", {id},
                      [&record](const SqlRow& row) { record.Log = SplitLines(TextOf(row[0])); });
  if (!ok) {
    Fail("cannot read record " + id);
    return std::nullopt;
  }
  return record;
}

bool RecordStore::Pending(int limit, const std::string& programVersion,
                          std::vector<std::pair<std::string, int32_t>>* pending) {
  pending->clear();
  // A record set aside at revision 3 is skipped by the same program version, but comes back once
  // revision 4 is saved or another version asks.
  const bool ok = db_.Exec(
      "SELECT id, revision FROM runs WHERE revision > forwarded_revision"
      " AND NOT (set_aside_revision >= revision AND set_aside_version = $2)"
      " ORDER BY started_at LIMIT $1",
      {Number(limit), programVersion},
      [pending](const SqlRow& row) { pending->emplace_back(TextOf(row[0]), IntOf(row[1])); });
  return ok || Fail("cannot list the records to forward");
}

bool RecordStore::MarkForwarded(const std::string& id, int32_t revision) {
  // The mark does not move backwards. If revision 3 is saved while 2 is being sent, marking 2
  // leaves 3 pending.
  const bool ok =
      db_.Exec("UPDATE runs SET forwarded_revision = $2 WHERE id = $1 AND forwarded_revision < $2",
               {id, Number(revision)});
  return ok || Fail("cannot mark record " + id + " as forwarded");
}

bool RecordStore::SetAside(const std::string& id, int32_t revision,
                           const std::string& programVersion, const std::string& reason) {
  // The forwarded revision stays as it is, so the record still counts as unsent, under those set
  // aside.
  const bool ok = db_.Exec(
      "UPDATE runs SET set_aside_revision = $2, set_aside_version = $3, set_aside_reason = $4"
      " WHERE id = $1",
      {id, Number(revision), programVersion, reason});
  return ok || Fail("cannot set record " + id + " aside");
}

bool RecordStore::RetrySetAside(int64_t* count) {
  const bool ok = db_.Exec(
      "UPDATE runs SET set_aside_revision = 0, set_aside_reason = '' WHERE set_aside_revision > 0",
      {}, {}, count);
  return ok || Fail("cannot retry the records set aside");
}

bool RecordStore::CountUnsent(const std::string& programVersion, int64_t* waiting,
                              int64_t* setAside) {
  // SUM over no rows is NULL, hence the COALESCE to 0. The first count includes the records set
  // aside, which are then subtracted: 5 unsent with 2 set aside gives 3 waiting.
  const bool ok = db_.Exec(
      "SELECT COUNT(*), COALESCE(SUM(CASE WHEN set_aside_revision >= revision"
      " AND set_aside_version = $1 THEN 1 ELSE 0 END), 0)"
      " FROM runs WHERE revision > forwarded_revision",
      {programVersion}, [&](const SqlRow& row) {
        *setAside = std::atoll(TextOf(row[1]).c_str());
        *waiting = std::atoll(TextOf(row[0]).c_str()) - *setAside;
      });
  return ok || Fail("cannot count the records to forward");
}
