/*
 * Opens the record database, brings its schema up to date, and only then builds the object that
 * ties a station to its recorder. The recorder is attached on construction and detached on
 * destruction, so the station must outlive this object.
 */
#include "recording/station_records.h"

#include "records/record_paths.h"
#include "records/record_schema.h"

std::unique_ptr<StationRecords> StationRecords::Open(Station& s, const std::string& path,
                                                     RunRecorder::NowFn now, std::string* error) {
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, error);
  if (!db) return nullptr;
  if (!MigrateRecords(*db, error)) {
    *error = path + ": " + *error;
    return nullptr;
  }
  return std::unique_ptr<StationRecords>(
      new StationRecords(s, path, std::move(db), std::move(now)));
}

// store_ is built on *db_ and recorder_ on store_, so they must be initialised in that order.
StationRecords::StationRecords(Station& s, std::string path, std::unique_ptr<SqliteDb> db,
                               RunRecorder::NowFn now)
    : station_(s),
      path_(std::move(path)),
      db_(std::move(db)),
      store_(*db_),
      recorder_(store_, StationName(), StationProgramVersion(), std::move(now)) {
  recorder_.Attach(station_);
}

StationRecords::~StationRecords() { recorder_.Detach(station_); }
