// A line's record server: a PostgreSQL database reached through a
// connection string (keywords or a postgresql:// address). The string may
// hold a password; it is never logged or shown, only its redacted form.
#pragma once

#include <memory>
#include <string>

#include "records/sql_db.h"

struct pg_conn;

class PgDb : public SqlDb {
 public:
  // Null with *error set when the server cannot be reached.
  static std::unique_ptr<PgDb> Connect(const std::string& connectionString, std::string* error);
  ~PgDb() override;

  bool Exec(const std::string& sql, const std::vector<SqlParam>& params,
            const std::function<void(const SqlRow&)>& onRow = {},
            int64_t* changed = nullptr) override;
  bool BeginExclusive() override;
  bool IsServer() const override { return true; }
  const std::string& Error() const override { return error_; }
  bool Refused() const override;
  // The connection is still usable (a server restart breaks it).
  bool Healthy() const;

 private:
  explicit PgDb(pg_conn* conn) : conn_(conn) {}
  pg_conn* conn_;
  std::string error_;
  std::string errorState_;  // the failure's SQLSTATE
};

// The connection string without its password, for messages: "host=...
// port=... dbname=... user=...". Empty when the string cannot be read.
std::string RedactedConnectionString(const std::string& connectionString);

// Whether this build can reach a record server at all.
bool RecordServerSupported();
