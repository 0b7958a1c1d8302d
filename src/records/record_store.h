// Saving and reading whole run records in either database. A save is one
// transaction; saving a record again keeps the higher revision, so the same
// record sent twice (a retried forward) changes nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/run_record.h"
#include "records/sql_db.h"

class RecordStore {
 public:
  explicit RecordStore(SqlDb& db) : db_(db) {}

  SqlDb& Db() { return db_; }
  const std::string& Error() const { return error_; }

  // Saves the record with its stages and log. *stored (if given): false
  // when the database already held this revision or a newer one.
  bool Save(const RunRecord& record, bool* stored = nullptr);
  // The record with this id, or nothing (Error() tells a failure).
  std::optional<RunRecord> Load(const std::string& id);

  // The station's file: ids and revisions the line's server lacks, oldest
  // first, at most limit of them.
  bool Pending(int limit, std::vector<std::pair<std::string, int32_t>>* pending);
  // The server has this revision (or a newer one) of the record.
  bool MarkForwarded(const std::string& id, int32_t revision);

 private:
  bool Fail(const std::string& what);
  bool SetFirstTest(const RunRecord& r);

  SqlDb& db_;
  std::string error_;
};

// The record columns in their stored order, for queries that show them.
extern const char* const kRunColumns;
// One row of kRunColumns back into a record (stages and log not included).
RunRecord RecordFromRow(const SqlRow& row);
