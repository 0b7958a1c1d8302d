// station-records: first-pass yield, failure Pareto, a board's history and
// exports over a station's record file or a line's record server.
//
//   station-records [--db PATH | --server] [--part PN] [--from DAY] [--to DAY]
//                   [--include-simulated]
//                   summary | pareto | history SERIAL | export --format csv|json | retry
//                   | migrate --server | mode
//   station-records [--db PATH | --server] [--part PN] [--from DAY] [--to DAY]
//                   [--station NAME] [--operator ACCOUNT] [--include-simulated]
//                   yield | pchart | stations | operators | rows [--format table|csv|json]
//
// Without --db or --server it reads this user's own station records. With
// --server the connection string comes from STATION_RECORDS_SERVER, so its
// password appears on no command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "line_commands.h"
#include "platform/utf8.h"
#include "records/pg_db.h"
#include "records/record_paths.h"
#include "records/record_queries.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/server_setup.h"
#include "records/sqlite_db.h"
#include "records_cli.h"
#ifdef STATION_RECORDS_LABELS
#include "label_command.h"
#endif

namespace {
int Usage() {
  std::fprintf(
      stderr,
      "usage: station-records [--db PATH | --server] [--part PN] [--from DAY] [--to DAY]\n"
      "                       [--include-simulated]\n"
      "                       summary | pareto | history SERIAL |"
      " export --format csv|json | retry |\n"
      "                       migrate --server | mode |\n"
      "                       label RUN_ID [--pdf FILE | --printer NAME | --zpl HOST[:PORT]]\n"
      "                                    [--settings Line.cfg]\n"
      "       station-records [--db PATH | --server] [--part PN] [--from DAY] [--to DAY]\n"
      "                       [--station NAME] [--operator ACCOUNT] [--include-simulated]\n"
      "                       yield | pchart | stations | operators | rows"
      " [--format table|csv|json]\n"
      "  --db PATH   a station's record file (default: this user's own)\n"
      "  --server    the line's server named by %s\n"
      "  DAY         YYYY-MM-DD (UTC), by the end of the run\n"
      "  --include-simulated  count runs on the simulated board too (summary, pareto, the line "
      "views)\n"
      "  retry       send the records the server refused again (a station's file)\n"
      "  migrate --server  create or update the server's tables (its administrator)\n"
      "  mode        whom the server takes records from, and what of its set-up is unsafe\n",
      kRecordsServerVariable);
  return 2;
}

bool IsDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Whom the server takes records from (the one line "accounts: ..."), and
// each thing left unsafe on a line "unsafe: ..." (status 1).
int PrintServerMode(SqlDb& db) {
  ServerSetup setup;
  std::string error;
  if (!CheckServerSchema(db, &error) || !ReadServerSetup(db, &setup, &error)) {
    std::fprintf(stderr, "station-records: %s\n", error.c_str());
    return 1;
  }
  std::printf("accounts: %s\n", ServerModeText(setup).c_str());
  for (const auto& unsafe : setup.Unsafe) std::printf("unsafe: %s\n", unsafe.c_str());
  return setup.Unsafe.empty() ? 0 : 1;
}

// The administrator's command: the server's tables and the stations' save
// function, created or brought up to date with the caller's (the owner's)
// rights. Stations never change the server's schema.
int MigrateServerCommand() {
  const char* connection = std::getenv(kRecordsServerVariable);
  if (!connection || !*connection) {
    std::fprintf(stderr, "station-records: %s is not set\n", kRecordsServerVariable);
    return 2;
  }
  std::string error;
  auto db = PgDb::Connect(connection, &error);
  if (!db || !MigrateRecords(*db, &error)) {
    std::fprintf(stderr, "station-records: %s\n", error.c_str());
    return 1;
  }
  std::printf("the server's records are at schema %d\n", RecordSchemaVersion());
  // Migrated all the same: what is unsafe is for its administrator to mend.
  PrintServerMode(*db);
  return 0;
}

// The one command that changes a file: the station's own records.
int RetryCommand(const std::string& path) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadWrite, &error);
  if (!db || !MigrateRecords(*db, &error)) {
    std::fprintf(stderr, "station-records: %s\n", error.c_str());
    return 1;
  }
  RecordStore store(*db);
  int64_t count = 0;
  if (!store.RetrySetAside(&count)) {
    std::fprintf(stderr, "station-records: %s\n", store.Error().c_str());
    return 1;
  }
  std::printf("%lld record(s) set aside will be sent again\n", static_cast<long long>(count));
  return 0;
}
// Whether the line's server is named; says so when it is not.
bool ServerNamed() {
  const char* connection = std::getenv(kRecordsServerVariable);
  if (connection && *connection) return true;
  std::fprintf(stderr, "station-records: %s is not set\n", kRecordsServerVariable);
  return false;
}

// The records a command reads: the line's server (named, see ServerNamed)
// or a station's file, this user's own unless dbPath names one.
std::unique_ptr<SqlDb> OpenRecords(bool server, const std::string& dbPath, SqliteDb::Mode mode,
                                   std::string* error) {
  if (server) return PgDb::Connect(std::getenv(kRecordsServerVariable), error);
  return SqliteDb::Open(dbPath.empty() ? DefaultRecordsPath() : dbPath, mode, error);
}

#ifdef STATION_RECORDS_LABELS
// A run's label printed again; in a station's file, which is written, the
// label's outcome is noted.
int LabelCommandOn(bool server, const std::string& dbPath, const std::vector<std::string>& args) {
  if (server && !ServerNamed()) return 2;
  std::string error;
  std::unique_ptr<SqlDb> db = OpenRecords(server, dbPath, SqliteDb::Mode::ReadWrite, &error);
  if (db && !server && !MigrateRecords(*db, &error)) db.reset();
  if (!db) {
    std::fprintf(stderr, "station-records: %s\n", error.c_str());
    return 1;
  }
  RecordStore store(*db);
  return LabelCommand(store, !server, args, std::cout, std::cerr);
}
#endif
}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Every byte as written, on every system: a text-mode stdout would put a
  // CR before each LF, so a CSV line's CR LF would leave as CR CR LF.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::string dbPath;
  bool server = false;
  LineFilter filter;
  std::vector<std::string> command;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (!command.empty()) {
      command.push_back(arg);
    } else if (arg == "--db" && hasValue) {
      dbPath = args[++i];
    } else if (arg == "--server") {
      server = true;
    } else if (arg == "--station" && hasValue) {
      filter.Station = args[++i];
    } else if (arg == "--operator" && hasValue) {
      filter.Operator = args[++i];
    } else if (arg == "--include-simulated") {
      filter.IncludeSimulated = true;
    } else if (arg == "--part" && hasValue) {
      filter.PartNumber = args[++i];
    } else if ((arg == "--from" || arg == "--to") && hasValue) {
      const std::string day = args[++i];
      if (!IsDay(day)) return Usage();
      (arg == "--from" ? filter.FromDay : filter.ToDay) = day;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      command.push_back(arg);
    }
  }
  if (command.empty() || (server && !dbPath.empty())) return Usage();

  const bool lineView = IsLineCommand(command[0]);
  // Only the line's views know stations and operators.
  if (!lineView && (!filter.Station.empty() || !filter.Operator.empty())) return Usage();
  std::string error;
  if (command[0] == "migrate") {
    // "migrate --server" reads as well as "--server migrate".
    if (command.size() == 2 && command[1] == "--server") server = true;
    if (!server || !dbPath.empty() || command.size() > 2 ||
        (command.size() == 2 && command[1] != "--server"))
      return Usage();
    return MigrateServerCommand();
  }
  if (command[0] == "mode") {
    if (!server || command.size() != 1) return Usage();
  }
#ifdef STATION_RECORDS_LABELS
  if (command[0] == "label") return LabelCommandOn(server, dbPath, command);
#endif
  if (command[0] == "retry") {
    if (server || command.size() != 1) return Usage();
    return RetryCommand(dbPath.empty() ? DefaultRecordsPath() : dbPath);
  }
  if (server && !ServerNamed()) return 2;
  std::unique_ptr<SqlDb> db = OpenRecords(server, dbPath, SqliteDb::Mode::ReadOnly, &error);
  if (!db) {
    std::fprintf(stderr, "station-records: %s\n", error.c_str());
    return 1;
  }
  if (command[0] == "mode") return PrintServerMode(*db);
  if (lineView) return RunLineCommand(*db, filter, command, std::cout, std::cerr);
  return RunRecordsCommand(*db, filter, command, std::cout, std::cerr);
}
