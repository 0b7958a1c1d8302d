// Helpers the record server tests share: a connection that fails the test
// when it cannot be made, and the one value a query returns.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/pg_db.h"
#include "records/sql_db.h"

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
