// expect-records COUNT and expect-record FIELD TEXT: what the board runs
// left in the station's record file. FIELD names a part of the newest
// record; "log" holds when the run's log has the line TEXT. Beside the
// fields below, every field of the record field table, by its name with
// dashes ("board-backend").
#include <algorithm>
#include <vector>

#include "records/record_fields.h"
#include "records/record_store.h"
#include "records/recorder/station_records.h"
#include "scenario.h"
#include "script_run.h"
#include "script_text.h"
#include "transcript.h"

namespace {

// Keeps an unset number apart from zero: a scenario writes "none" for the first and "0" for the
// second.
std::string Optional(const std::optional<int32_t>& n) {
  return n ? std::to_string(*n) : std::string("none");
}

// The table's name of a field as a script names it.
std::string Dashed(const char* name) {
  // The copy is needed because the name belongs to the field table and must stay unchanged there.
  std::string dashed = name;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  return dashed;
}

// Fields shown in a script's own way first, then the rest of the table.
const std::vector<std::string>& Fields() {
  // Built once and never reordered, so the position that Choice stores in ExpectRecord stays valid
  // as an index into this list.
  static const std::vector<std::string> fields = [] {
    std::vector<std::string> list = {"verdict",        "sequence",    "part-number",
                                     "hardware-type",  "chip-serial", "serial-found",
                                     "serial-written", "serial-no",   "software-version",
                                     "self-test",      "frames",      "failure-reason",
                                     "stages",         "log"};
    for (const RecordField* field : RecordFields(field_use::kAll)) {
      const std::string name = Dashed(field->Name);
      // A table field whose dashed name is already listed is left out, so each name appears once
      // and the script's own form of it wins.
      if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
    return list;
  }();
  return fields;
}

// The script's own names are tested before the table, matching the precedence in Fields. "log" is
// not handled here because ExpectRecord deals with it first. A name found in neither place gives
// empty text.
std::string FieldOf(const RunRecord& r, const std::string& field) {
  if (field == "verdict") return r.Verdict;
  if (field == "sequence") return r.Sequence;
  if (field == "part-number") return r.PartNumber;
  if (field == "hardware-type") return r.HardwareType;
  if (field == "chip-serial") return r.ChipSerial;
  if (field == "serial-found") return Optional(r.SerialFound);
  if (field == "serial-written") return Optional(r.SerialWritten);
  if (field == "serial-no") return Optional(r.SerialNo());
  if (field == "software-version") return r.SoftwareVersion;
  if (field == "self-test") return std::to_string(r.SelfTest);
  if (field == "frames")
    return std::to_string(r.FramesSent) + " sent, " + std::to_string(r.FramesEchoed) + " echoed, " +
           std::to_string(r.FramesInError) + " in error";
  if (field == "failure-reason") return r.FailureReason;
  if (field == "stages") {  // the rows reached, in order
    std::string stages;
    // The separator goes only between titles: stages A and B give "A | B", and a record without
    // stages gives empty text.
    for (const auto& st : r.Stages) stages += (stages.empty() ? "" : " | ") + st.Title;
    return stages;
  }
  for (const RecordField* f : RecordFields(field_use::kAll)) {
    // A field without a text reads as empty, so a scenario checks for it with an empty text.
    if (Dashed(f->Name) == field) return FieldText(f->Get(r)).value_or("");
  }
  return {};
}

// The newest record of the file (by start, then by end).
std::optional<RunRecord> NewestRecord(ScriptRun& r, std::string* why) {
  // Every path that returns no record first puts the reason into why, which the caller prints as
  // what was found.
  StationRecords* records = r.Scripted().Records();
  if (!records) {
    *why = "no record file";
    return std::nullopt;
  }
  std::vector<SqlRow> rows;
  // Only the id is fetched here; Load then reads the whole record. Ordering by end decides between
  // runs with the same start.
  if (!records->Store().Db().Query("SELECT id FROM runs ORDER BY started_at DESC, ended_at DESC"
                                   " LIMIT 1",
                                   {}, &rows)) {
    *why = records->Store().Db().Error();
    return std::nullopt;
  }
  if (rows.empty()) {
    *why = "no records";
    return std::nullopt;
  }
  auto record = records->Store().Load(rows[0][0].value_or(""));
  if (!record) *why = records->Store().Error();
  return record;
}

bool ExpectRecords(LineArgs& args, Step& step) {
  int64_t count = 0;
  if (!args.Count(1000000, &count, "record count")) return false;
  step.run = [count](ScriptRun& r) {
    StationRecords* records = r.Scripted().Records();
    std::vector<SqlRow> rows;
    // A missing or unreadable record file fails even "expect-records 0", which needs a file that
    // can be queried and holds no runs. COUNT(*) without grouping returns exactly one row, so
    // rows[0] exists after a successful query.
    if (!records || !records->Store().Db().Query("SELECT COUNT(*) FROM runs", {}, &rows)) {
      r.Expect(false, "found: no readable record file");
      return true;
    }
    const std::string found = rows[0][0].value_or("0");
    // Compared as decimal text, since the query result arrives as text.
    r.Expect(found == std::to_string(count), "found: " + found + " records");
    return true;
  };
  return true;
}

bool ExpectRecord(LineArgs& args, Step& step) {
  int field = 0;
  std::string text;
  if (!args.Choice(Fields(), &field, "record field") || !args.Text(&text, "text")) return false;
  // The name is copied into the step, which runs after parsing has finished.
  const std::string name = Fields()[static_cast<size_t>(field)];
  step.run = [name, text](ScriptRun& r) {
    std::string why;
    auto record = NewestRecord(r, &why);
    // Having no record is a failed expectation and not an error of the step, so the step still
    // returns true.
    if (!record) {
      r.Expect(false, "found: " + why);
      return true;
    }
    if (name == "log") {
      bool present = false;
      // The whole line has to equal the text; a part of it is not enough. Stored lines are aliased
      // first, so the scenario writes <data> for the temporary folder.
      for (const auto& line : record->Log) present = present || r.Out().Aliased(line) == text;
      r.Expect(present, present ? "found: present" : "found: absent");
      return true;
    }
    const std::string shown = r.Out().Aliased(FieldOf(*record, name));
    r.Expect(shown == text, "found: \"" + Escape(shown) + "\"");
    return true;
  };
  return true;
}

}  // namespace

// Neither command has a "not" form: the word after the command is read directly as the count or
// the field name.
void AddRecordCommands(CommandTable& table) {
  table["expect-records"] = ExpectRecords;
  table["expect-record"] = ExpectRecord;
}
