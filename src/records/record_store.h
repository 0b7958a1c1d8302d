// Saving and reading whole run records in either database. A save is one
// transaction; saving a record again keeps the higher revision, so the same
// record sent twice (a retried forward) changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/run_record.h"
#include "records/sql_db.h"

// What became of a run's label: label_status::kPrinted, or kNotPrinted
// with the reason in Problem; the printer ("zpl 10.0.0.7:9100", "printer
// Office", "pdf PATH"); when the printer took it or refused, UTC.
struct LabelNote {
  std::string Status;
  std::string Printer;
  std::string At;
  std::string Problem;
};

namespace label_status {
constexpr const char* kPrinted = "printed";
constexpr const char* kNotPrinted = "not printed";
}  // namespace label_status

class RecordStore {
 public:
  // More statements for the same transaction as a record's save, run on
  // the station's file after the record's own (what must be kept with the
  // record or not at all). False, with *error, undoes the whole save.
  using SaveHook = std::function<bool(SqlDb& db, const RunRecord& record, std::string* error)>;

  explicit RecordStore(SqlDb& db, SaveHook alsoInSave = {})
      : db_(db), alsoInSave_(std::move(alsoInSave)) {}

  SqlDb& Db() { return db_; }
  const std::string& Error() const { return error_; }
  // The last failed save was refused for the record's own values: sending
  // it again would fail again (see SqlDb::Refused).
  bool Refused() const { return refused_; }

  // Saves the record with its stages and log, its text as
  // RecordForStorage makes it. *stored (if given): false when the database
  // already held this revision or a newer one.
  bool Save(const RunRecord& record, bool* stored = nullptr);
  // What became of a run's serial label or reject tag, the newest note of
  // each run kept (the station's file only).
  bool NoteLabel(const std::string& id, const LabelNote& note);
  // The run's note, or nothing when its label was never printed.
  std::optional<LabelNote> LabelOf(const std::string& id);
  // The record with this id, or nothing (Error() tells a failure).
  std::optional<RunRecord> Load(const std::string& id);

  // The station's file: ids and revisions the line's server lacks, oldest
  // first, at most limit of them. A record the server refused is left out
  // until it is retried or a program of another version forwards.
  bool Pending(int limit, const std::string& programVersion,
               std::vector<std::pair<std::string, int32_t>>* pending);
  // The server has this revision (or a newer one) of the record.
  bool MarkForwarded(const std::string& id, int32_t revision);
  // The server refused this revision of the record for the reason given:
  // this program version sends it no more.
  bool SetAside(const std::string& id, int32_t revision, const std::string& programVersion,
                const std::string& reason);
  // How many records wait for the server and how many are set aside.
  bool CountUnsent(const std::string& programVersion, int64_t* waiting, int64_t* setAside);
  // Every record set aside is sent again at the next forwarding; *count:
  // how many.
  bool RetrySetAside(int64_t* count);

 private:
  bool Fail(const std::string& what);
  bool SetFirstTest(const RunRecord& r);
  bool SaveOnServer(const RunRecord& r, const std::vector<SqlParam>& values, int64_t* changed);

  SqlDb& db_;
  const SaveHook alsoInSave_;
  std::string error_;
  bool refused_ = false;
};

// The record columns in their stored order, for queries that show them.
const std::string& RunColumns();
// One row of RunColumns() back into a record (stages and log not included).
RunRecord RecordFromRow(const SqlRow& row);
