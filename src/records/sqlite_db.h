// The station's own record file: one SQLite database, shared safely with
// other processes of the same computer (write-ahead log, waits on locks).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "records/sql_db.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteDb : public SqlDb {
 public:
  enum class Mode { Create, ReadWrite, ReadOnly };
  // Null with *error set when the file cannot be opened. ReadWrite and
  // ReadOnly never create the file; ReadOnly refuses every change.
  static std::unique_ptr<SqliteDb> Open(const std::string& path, Mode mode, std::string* error);
  ~SqliteDb() override;

  bool Exec(const std::string& sql, const std::vector<SqlParam>& params,
            const std::function<void(const SqlRow&)>& onRow = {},
            int64_t* changed = nullptr) override;
  bool BeginExclusive() override { return Exec("BEGIN IMMEDIATE", {}); }
  bool IsServer() const override { return false; }
  // How long a statement waits for another process's lock before it fails.
  void SetBusyWaitMs(int ms);
  const std::string& Error() const override { return error_; }

 private:
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  sqlite3_stmt* Prepared(const std::string& sql);
  bool Fail(const std::string& what);

  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> statements_;  // prepared once, reused
  std::string error_;
};
