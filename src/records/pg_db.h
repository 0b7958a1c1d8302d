// A line's record server: a PostgreSQL database reached through a
// connection string (keywords or a postgresql:// address). The string may
// hold a password; it is never logged or shown, only its redacted form.
#pragma once

#include <memory>
#include <string>

#include "records/sql_db.h"

struct pg_conn;
struct pg_cancel;

// How long the server may keep a station waiting. A station stopped in the
// middle of a save loses its transaction, and with it its board's lock,
// after IdleInTransactionMs, sooner than another station's save of the
// board gives up (LockMs); a statement runs at most StatementMs.
struct PgTimeouts {
  int StatementMs = 30000;
  int LockMs = 10000;
  int IdleInTransactionMs = 5000;
};

class PgDb : public SqlDb {
 public:
  // Null with *error set when the server cannot be reached. The connection
  // also has TCP keepalives and a connect timeout (the string's own win).
  static std::unique_ptr<PgDb> Connect(const std::string& connectionString, std::string* error,
                                       const PgTimeouts& timeouts = {});
  ~PgDb() override;

  bool Exec(const std::string& sql, const std::vector<SqlParam>& params,
            const std::function<void(const SqlRow&)>& onRow = {},
            int64_t* changed = nullptr) override;
  bool BeginExclusive() override;
  bool BeginSave(const std::optional<int32_t>& board) override;
  bool IsServer() const override { return true; }
  const std::string& Error() const override { return error_; }
  bool Refused() const override;
  // The connection is still usable (a server restart breaks it).
  bool Healthy() const;
  // Asks the server to end the statement now running; callable from any
  // thread while another runs a statement on this connection.
  void Cancel();

 private:
  explicit PgDb(pg_conn* conn);
  pg_conn* conn_;
  pg_cancel* cancel_;
  std::string error_;
  std::string errorState_;  // the failure's SQLSTATE
};

// The connection string without its password, for messages: "host=...
// port=... dbname=... user=...". Empty when the string cannot be read.
std::string RedactedConnectionString(const std::string& connectionString);

// A failed connection's message in an operator's words: "login refused",
// "no answer from the server", "server not reachable", ...
std::string PlainConnectProblem(const std::string& message);

// Whether this build can reach a record server at all.
bool RecordServerSupported();
