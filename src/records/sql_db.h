// A database connection as the record store needs it, the same for the
// station's own SQLite file and a line's PostgreSQL server. Statements
// take their values only as bound parameters ($1, $2, ...), never pasted
// into the text. Errors are values: false and Error().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using SqlParam = std::optional<std::string>;  // nullopt binds NULL
using SqlRow = std::vector<std::optional<std::string>>;

class SqlDb {
 public:
  virtual ~SqlDb() = default;

  // Runs one statement; each result row goes to onRow (if given). changed:
  // rows inserted, updated or deleted (if given).
  virtual bool Exec(const std::string& sql, const std::vector<SqlParam>& params,
                    const std::function<void(const SqlRow&)>& onRow = {},
                    int64_t* changed = nullptr) = 0;

  // A transaction that no other writer can enter until it ends: schema
  // changes and record saves of several processes take turns.
  virtual bool BeginExclusive() = 0;
  // A transaction for saving one record: other writers wait only when they
  // save a run of the same board (its first test is decided in there).
  virtual bool BeginSave(const std::optional<int32_t>& board) {
    (void)board;
    return BeginExclusive();
  }
  virtual bool Commit() { return Exec("COMMIT", {}); }
  virtual void Rollback() { Exec("ROLLBACK", {}); }

  virtual bool IsServer() const = 0;
  virtual const std::string& Error() const = 0;
  // The last failure was the database refusing the statement's values (bad
  // text, a value too long, a broken constraint): sending them again fails
  // again. Not a lost connection, a lock or a timeout.
  virtual bool Refused() const { return false; }

  // All rows of a statement.
  bool Query(const std::string& sql, const std::vector<SqlParam>& params,
             std::vector<SqlRow>* rows) {
    return Exec(sql, params, [rows](const SqlRow& row) { rows->push_back(row); });
  }
};

// Ends a transaction that was not committed.
class SqlTransaction {
 public:
  explicit SqlTransaction(SqlDb& db) : db_(db), open_(db.BeginExclusive()) {}
  // A record's save (see SqlDb::BeginSave).
  SqlTransaction(SqlDb& db, const std::optional<int32_t>& board)
      : db_(db), open_(db.BeginSave(board)) {}
  ~SqlTransaction() {
    if (open_) db_.Rollback();
  }
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;
  bool Open() const { return open_; }
  bool Commit() {
    open_ = false;
    return db_.Commit();
  }

 private:
  SqlDb& db_;
  bool open_;
};
