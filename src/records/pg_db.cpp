#include "records/pg_db.h"

#ifdef STATION_RECORDS_NO_SERVER

std::unique_ptr<PgDb> PgDb::Connect(const std::string&, std::string* error) {
  *error = "this build of the station has no record server support";
  return nullptr;
}
PgDb::~PgDb() = default;
bool PgDb::Exec(const std::string&, const std::vector<SqlParam>&,
                const std::function<void(const SqlRow&)>&, int64_t*) {
  return false;
}
bool PgDb::BeginExclusive() { return false; }
bool PgDb::Healthy() const { return false; }
bool PgDb::Refused() const { return false; }
std::string RedactedConnectionString(const std::string&) { return {}; }
bool RecordServerSupported() { return false; }

#else

#include <libpq-fe.h>

#include <cstdlib>

namespace {
// One lock number for every station's schema changes and saves.
constexpr const char* kRecordsLock = "SELECT pg_advisory_xact_lock(7420613)";

std::string TrimmedMessage(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void IgnoreNotice(void*, const char*) {}
}  // namespace

std::unique_ptr<PgDb> PgDb::Connect(const std::string& connectionString, std::string* error) {
  // A server that does not answer must not hold the forwarder for ever;
  // the string's own connect_timeout, when it has one, wins.
  const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"10", "station", connectionString.c_str(), nullptr};
  pg_conn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    *error = conn ? TrimmedMessage(PQerrorMessage(conn)) : "out of memory";
    PQfinish(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  return std::unique_ptr<PgDb>(new PgDb(conn));
}

PgDb::~PgDb() { PQfinish(conn_); }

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
  if (Exec(kRecordsLock, {})) return true;
  Rollback();
  return false;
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

#endif
