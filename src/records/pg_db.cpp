#include "records/pg_db.h"

#ifdef STATION_RECORDS_NO_SERVER

std::unique_ptr<PgDb> PgDb::Connect(const std::string&, std::string* error, const PgTimeouts&) {
  *error = "this build of the station has no record server support";
  return nullptr;
}
PgDb::PgDb(pg_conn* conn) : conn_(conn), cancel_(nullptr) {}
PgDb::~PgDb() = default;
bool PgDb::Exec(const std::string&, const std::vector<SqlParam>&,
                const std::function<void(const SqlRow&)>&, int64_t*) {
  return false;
}
bool PgDb::BeginExclusive() { return false; }
bool PgDb::BeginSave(const std::optional<int32_t>&) { return false; }
bool PgDb::Healthy() const { return false; }
void PgDb::Cancel() {}
bool PgDb::Refused() const { return false; }
std::string RedactedConnectionString(const std::string&) { return {}; }
bool RecordServerSupported() { return false; }
std::string PlainConnectProblem(const std::string&) { return "no server support in this build"; }

#else

#include <libpq-fe.h>

#include <cstdlib>

namespace {
// Schema changes (the administrator's migrate --server) take turns on an
// advisory lock. A save locks its board inside records_save, with a row
// lock no login can take by itself: any login could take an advisory lock
// and hold it while idle, which no timeout ends.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7420613)";

std::string TrimmedMessage(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void IgnoreNotice(void*, const char*) {}

// The password the string holds, if it can be read at all.
bool ReadPassword(const std::string& connectionString, std::string* password) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &error);
  PQfreemem(error);  // it may quote the string, password and all
  if (!options) return false;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (std::string(o->keyword) == "password" && o->val) *password = o->val;
  }
  PQconninfoFree(options);
  return true;
}

// A server's message without the password, should it ever quote it.
std::string WithoutSecret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t pos; (pos = text.find(secret)) != std::string::npos;)
    text.replace(pos, secret.size(), "***");
  return text;
}
}  // namespace

std::unique_ptr<PgDb> PgDb::Connect(const std::string& connectionString, std::string* error,
                                    const PgTimeouts& timeouts) {
  // A server that does not answer, or a connection that silently died (a
  // cable pulled, a server frozen), must not hold the forwarder for ever;
  // the string's own settings, when it has them, win.
  std::string password;
  if (!ReadPassword(connectionString, &password)) {
    // libpq's own message quotes the part it could not read, which may be
    // the password: say what is wrong without the text.
    *error =
        "the record server's connection string cannot be read (a keyword or a postgresql://"
        " address whose special characters, % among them, are written as %XX)";
    return nullptr;
  }
  const char* keywords[] = {"connect_timeout",     "keepalives",       "keepalives_idle",
                            "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                            "application_name",    "dbname",           nullptr};
  const char* values[] = {
      "10", "1", "30", "10", "3", "60000", "station", connectionString.c_str(), nullptr};
  pg_conn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    *error = conn ? WithoutSecret(TrimmedMessage(PQerrorMessage(conn)), password) : "out of memory";
    PQfinish(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  std::unique_ptr<PgDb> db(new PgDb(conn));
  // Set for the session here rather than through the string's "options",
  // which a line's own string may replace.
  if (!db->Exec("SELECT set_config('statement_timeout', $1, false),"
                " set_config('lock_timeout', $2, false),"
                " set_config('idle_in_transaction_session_timeout', $3, false)",
                {std::to_string(timeouts.StatementMs), std::to_string(timeouts.LockMs),
                 std::to_string(timeouts.IdleInTransactionMs)})) {
    *error = db->Error();
    return nullptr;
  }
  return db;
}

PgDb::PgDb(pg_conn* conn) : conn_(conn), cancel_(PQgetCancel(conn)) {}

PgDb::~PgDb() {
  PQfreeCancel(cancel_);
  PQfinish(conn_);
}

void PgDb::Cancel() {
  char message[256];
  if (cancel_) PQcancel(cancel_, message, sizeof message);
}

bool PgDb::Healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

bool PgDb::Exec(const std::string& sql, const std::vector<SqlParam>& params,
                const std::function<void(const SqlRow&)>& onRow, int64_t* changed) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    error_ = TrimmedMessage(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    errorState_ = state ? state : "";
    PQclear(result);
    return false;
  }
  if (onRow && status == PGRES_TUPLES_OK) {
    const int columns = PQnfields(result);
    SqlRow row(columns);
    for (int r = 0, rows = PQntuples(result); r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, r, c)) {
          row[c].reset();
        } else {
          row[c] = std::string(PQgetvalue(result, r, c), PQgetlength(result, r, c));
        }
      }
      onRow(row);
    }
  }
  if (changed) *changed = std::atoll(PQcmdTuples(result));
  PQclear(result);
  return true;
}

bool PgDb::Refused() const {
  // Data exceptions (22: bad encoding, value too long), integrity
  // violations (23: a check or key) and program limits (54: an index row
  // too large) belong to the values; everything else may pass on a retry.
  const std::string kind = errorState_.substr(0, 2);
  return kind == "22" || kind == "23" || kind == "54";
}

bool PgDb::BeginExclusive() {
  if (!Exec("BEGIN", {})) return false;
  if (Exec(kSchemaLock, {})) return true;
  Rollback();
  return false;
}

bool PgDb::BeginSave(const std::optional<int32_t>&) {
  // No lock over every station: records_save locks the board itself, so a
  // station stopped inside its save holds up only a save of the same
  // board, and that for lock_timeout at most.
  return Exec("BEGIN", {});
}

std::string RedactedConnectionString(const std::string& connectionString) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &error);
  PQfreemem(error);
  if (!options) return {};
  std::string text;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    const std::string keyword = o->keyword;
    if (!o->val || (keyword != "host" && keyword != "hostaddr" && keyword != "port" &&
                    keyword != "dbname" && keyword != "user")) {
      continue;
    }
    text += (text.empty() ? "" : " ") + keyword + "=" + o->val;
  }
  PQconninfoFree(options);
  return text;
}

bool RecordServerSupported() { return true; }

std::string PlainConnectProblem(const std::string& message) {
  struct Kind {
    const char* says;
    const char* plain;
  };
  // libpq's and the server's texts (English, as libpq here reports them).
  static const Kind kKinds[] = {
      {"connection string cannot be read", "the server setting cannot be read"},
      {"password authentication failed", "login refused"},
      {"no password supplied", "login refused (no password)"},
      {"authentication failed", "login refused"},
      {"no pg_hba.conf entry", "login refused"},
      {"role \"", "login refused (unknown user)"},
      {"database \"", "login refused (unknown database)"},
      {"permission denied", "login refused"},
      {"timeout expired", "no answer from the server"},
      {"Connection refused", "server not reachable (connection refused)"},
      {"could not translate host name", "server name unknown"},
      {"No such file or directory", "server not reachable"},
      {"schema", "the server needs station-records migrate --server"},
  };
  for (const Kind& k : kKinds)
    if (message.find(k.says) != std::string::npos) return k.plain;
  return "server not reachable";
}

#endif
