#include "records/sqlite_db.h"

#include <sqlite3.h>

#include <cstdio>

namespace {
// A writer of another process holds the lock for one record's save; a
// long wait means something is wrong, not busy.
constexpr int kBusyWaitMs = 15000;
// How often opening tries again to set a file up that another program holds.
constexpr int kSetupRetryMs = 20;

// A file name as an SQLite URI path.
std::string UriPath(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri;
}

// Whether a read only connection can read the file as it is.
bool Readable(sqlite3* handle) {
  return sqlite3_exec(handle, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
         SQLITE_OK;
}
}  // namespace

std::unique_ptr<SqliteDb> SqliteDb::Open(const std::string& path, Mode mode, std::string* error) {
  sqlite3* handle = nullptr;
  // Read only for real: SQLite writes nothing to the file.
  const int flags = mode == Mode::Create     ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                    : mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                             : SQLITE_OPEN_READWRITE;
  if (sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *error = "cannot open " + path + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
    sqlite3_close(handle);
    return nullptr;
  }
  if (mode == Mode::ReadOnly && !Readable(handle)) {
    // Another user's file in a folder this user cannot write: with no
    // write-ahead log index beside it (no program has it open to write),
    // none can be made; the file is then read as it stands.
    sqlite3_close(handle);
    handle = nullptr;
    if (sqlite3_open_v2((UriPath(path) + "?immutable=1").c_str(), &handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !Readable(handle)) {
      *error = "cannot read " + path + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
      sqlite3_close(handle);
      return nullptr;
    }
  }
  std::unique_ptr<SqliteDb> db(new SqliteDb(handle));
  sqlite3_busy_timeout(handle, kBusyWaitMs);
  // The write-ahead log lets the forwarder and the views read while the
  // station writes; a full sync makes a committed record survive a power
  // cut, not only a killed process.
  const char* setup =
      mode != Mode::ReadOnly
          ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON"
          : "PRAGMA query_only=ON";
  // Switching a new file to the write-ahead log takes the file's lock
  // without SQLite's busy wait: when several programs open the same new
  // file at once, the ones that find it taken try again.
  char* message = nullptr;
  int setupResult = SQLITE_BUSY;
  for (int waitedMs = 0; waitedMs <= kBusyWaitMs; waitedMs += kSetupRetryMs) {
    sqlite3_free(message);
    message = nullptr;
    setupResult = sqlite3_exec(handle, setup, nullptr, nullptr, &message);
    if (setupResult != SQLITE_BUSY && setupResult != SQLITE_LOCKED) break;
    sqlite3_sleep(kSetupRetryMs);
  }
  if (setupResult != SQLITE_OK) {
    *error = "cannot set up " + path + ": " + (message ? message : "");
    sqlite3_free(message);
    return nullptr;
  }
  return db;
}

void SqliteDb::SetBusyWaitMs(int ms) { sqlite3_busy_timeout(db_, ms); }

SqliteDb::~SqliteDb() {
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  sqlite3_close(db_);
}

bool SqliteDb::Fail(const std::string& what) {
  error_ = what + ": " + sqlite3_errmsg(db_);
  return false;
}

sqlite3_stmt* SqliteDb::Prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    return nullptr;
  }
  statements_.emplace(sql, statement);
  return statement;
}

bool SqliteDb::Exec(const std::string& sql, const std::vector<SqlParam>& params,
                    const std::function<void(const SqlRow&)>& onRow, int64_t* changed) {
  sqlite3_stmt* statement = Prepared(sql);
  if (!statement) return Fail("cannot prepare statement");
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  // "$n" names the n-th value, wherever it first appears in the text.
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string name = "$" + std::to_string(i + 1);
    const int index = sqlite3_bind_parameter_index(statement, name.c_str());
    if (index == 0) continue;
    const int rc = params[i]
                       ? sqlite3_bind_text(statement, index, params[i]->data(),
                                           static_cast<int>(params[i]->size()), SQLITE_TRANSIENT)
                       : sqlite3_bind_null(statement, index);
    if (rc != SQLITE_OK) return Fail("cannot bind " + name);
  }
  const int columns = sqlite3_column_count(statement);
  SqlRow row(columns);
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      Fail("statement failed");
      sqlite3_reset(statement);
      return false;
    }
    if (!onRow) continue;
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
        row[c].reset();
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        row[c] = std::string(text, sqlite3_column_bytes(statement, c));
      }
    }
    onRow(row);
  }
  if (changed) *changed = sqlite3_changes(db_);
  sqlite3_reset(statement);
  return true;
}
