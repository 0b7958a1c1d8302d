// Helpers the record server tests share: a connection that fails the test
// when it cannot be made, the one value a query returns, and a board locked
// as a save in progress locks it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/pg_db.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sql_db.h"
#include "records/sqlite_db.h"

inline std::unique_ptr<PgDb> Connect(const std::string& connection) {
  std::string error;
  auto db = PgDb::Connect(connection, &error);
  EXPECT_TRUE(db) << error;
  return db;
}

// The first column of the first row, "" for none or NULL.
inline std::string Scalar(SqlDb& db, const std::string& sql,
                          const std::vector<SqlParam>& params = {}) {
  std::vector<SqlRow> rows;
  EXPECT_TRUE(db.Query(sql, params, &rows)) << db.Error();
  return rows.empty() || !rows[0][0] ? "" : *rows[0][0];
}

// In db's open transaction, the board's lock as records_save takes it (the
// owner's or a superuser's connection): a save of that board stopped there.
inline bool LockBoard(SqlDb& db, int32_t board) {
  const std::vector<SqlParam> serial = {std::to_string(board)};
  const bool ok =
      db.Exec(
          "INSERT INTO board_locks (serial_no) VALUES ($1::integer)"
          " ON CONFLICT DO NOTHING",
          serial) &&
      db.Exec("SELECT 1 FROM board_locks WHERE serial_no = $1::integer FOR UPDATE", serial);
  EXPECT_TRUE(ok) << db.Error();
  return ok;
}

// A station's own record file at path, made with run in it (a fatal
// failure when it cannot be: ASSERT_NO_FATAL_FAILURE at the call).
inline void SaveInNewRecordFile(const std::string& path, const RunRecord& run) {
  std::string error;
  auto local = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(local && MigrateRecords(*local, &error)) << error;
  RecordStore store(*local);
  ASSERT_TRUE(store.Save(run)) << store.Error();
}
