#include "records/recorder/station_records.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <system_error>

#include "platform/utf8.h"
#include "records/record_paths.h"
#include "records/record_schema.h"
#include "records/record_spool.h"
#include "records/recorder/records_status.h"
#include "station/run_publishing.h"
#include "station/station.h"

std::unique_ptr<StationRecords> StationRecords::Open(Station& s, const std::string& path,
                                                     RunRecorder::NowFn now, std::string* error,
                                                     RecordStore::SaveHook alsoInSave) {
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
      new StationRecords(s, path, std::move(db), std::move(now), std::move(alsoInSave)));
}

StationRecords::StationRecords(Station& s, std::string path, std::unique_ptr<SqliteDb> db,
                               RunRecorder::NowFn now, RecordStore::SaveHook alsoInSave)
    : station_(s),
      path_(std::move(path)),
      db_(std::move(db)),
      store_(*db_, alsoInSave),
      recorder_(store_, StationName(), StationProgramVersion(), std::move(now)),
      queue_(path_, 1000, std::move(alsoInSave)) {
  db_->SetBusyWaitMs(kWindowBusyWaitMs);
  recorder_.OnSaveFailed = [this](const RunRecord& r) { queue_.Add(r, store_.Error()); };
  queue_.SetOnSaved([this](const RunRecord& r) { recorder_.TellSaved(r); });
  TakeInSpools();
  recorder_.Attach(station_.Events);
}

StationRecords::~StationRecords() {
  // Whoever was told of saved records (the forwarder) may be gone by now.
  queue_.SetOnSaved(nullptr);
  recorder_.OnSaved = nullptr;
  Close();
}

// A record saved again is kept once, so a spool read at two starts (the
// station killed before it removed the file) adds nothing twice.
void StationRecords::TakeInSpools() {
  for (const std::string& spool : SpoolPaths(path_)) {
    std::vector<RunRecord> records;
    std::string error;
    if (!ReadSpool(spool, &records, &error)) {
      spoolsUnread_.push_back(spool);
      spoolProblems_.push_back(error);
      continue;
    }
    if (records.empty()) continue;
    spoolsTakenIn_.push_back(spool);
    for (const RunRecord& r : records) {
      ++takenIn_;
      if (!store_.Save(r)) queue_.Add(r, store_.Error());
    }
  }
  if (queue_.Waiting() == 0) RemoveSpools({});
}

void StationRecords::RemoveSpools(const std::string& except) {
  for (const std::string& spool : spoolsTakenIn_) {
    if (spool == except) continue;
    std::error_code ec;
    std::filesystem::remove(PathFromUtf8(spool), ec);
  }
  spoolsTakenIn_.clear();
}

StationRecords::Closing StationRecords::Close() {
  Closing closing;
  if (closed_) return closing;
  closed_ = true;
  // The station closing mid-run records the run as abandoned.
  recorder_.Detach(RunFactsOf(station_));
  const std::vector<RunRecord> rest = queue_.Finish();
  if (rest.empty()) {
    RemoveSpools({});
    return closing;
  }
  closing.Waiting = rest.size();
  closing.Reason = RecordFileProblem(queue_.LastError());
  // Beside the file, else where the user keeps a program's state (the
  // file's disk may be the full one); never over a spool not read.
  for (const std::string& spool : SpoolPaths(path_)) {
    if (std::find(spoolsUnread_.begin(), spoolsUnread_.end(), spool) != spoolsUnread_.end())
      continue;
    std::string error;
    if (WriteSpool(spool, rest, &error)) {
      closing.SpoolPath = spool;
      RemoveSpools(spool);
      return closing;
    }
    closing.Error += (closing.Error.empty() ? "" : "; ") + error;
  }
  closing.Lost = SpoolText(rest);
  return closing;
}
