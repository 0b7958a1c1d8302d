#include "records/recorder/station_records.h"

#include <csignal>

#include "records/record_paths.h"
#include "records/record_schema.h"

std::unique_ptr<StationRecords> StationRecords::Open(Station& s, const std::string& path,
                                                     RunRecorder::NowFn now, std::string* error) {
#ifdef SIGXFSZ
  // A file size limit (ulimit -f) then fails the write (EFBIG), a failed
  // save like a full disk, instead of killing the station mid-run.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, error);
  if (!db) return nullptr;
  if (!MigrateRecords(*db, error)) {
    *error = path + ": " + *error;
    return nullptr;
  }
  return std::unique_ptr<StationRecords>(
      new StationRecords(s, path, std::move(db), std::move(now)));
}

StationRecords::StationRecords(Station& s, std::string path, std::unique_ptr<SqliteDb> db,
                               RunRecorder::NowFn now)
    : station_(s),
      path_(std::move(path)),
      db_(std::move(db)),
      store_(*db_),
      recorder_(store_, StationName(), StationProgramVersion(), std::move(now)),
      queue_(path_) {
  db_->SetBusyWaitMs(kWindowBusyWaitMs);
  recorder_.OnSaveFailed = [this](const RunRecord& r) { queue_.Add(r); };
  queue_.SetOnSaved([this](const RunRecord& r) {
    if (recorder_.OnSaved) recorder_.OnSaved(r);
  });
  recorder_.Attach(station_);
}

StationRecords::~StationRecords() {
  // What the forwarder was told goes with it; records still waiting get
  // their last try as the queue ends.
  queue_.SetOnSaved(nullptr);
  recorder_.Detach(station_);
}
