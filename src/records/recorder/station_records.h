// A station's own record file, opened and brought up to date, with the
// recorder attached to the station: what the program, the scripted station
// and the tests set up the same way. The window's thread waits on the file
// for kWindowBusyWaitMs at most: a record the file does not take then (a
// lock held by another program, a full disk) waits in the queue. What still
// waits when the station closes is kept in a spool file (record_spool.h)
// and taken into the file at the next start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "records/recorder/run_recorder.h"
#include "records/recorder/save_queue.h"
#include "records/sqlite_db.h"

struct Station;

class StationRecords {
 public:
  static constexpr int kWindowBusyWaitMs = 250;
  // Null with *error set when the file cannot be opened or migrated; the
  // station then runs without records.
  // alsoInSave: run inside each record's save, in the file's transaction
  // (see RecordStore::SaveHook), also for the records saved later.
  static std::unique_ptr<StationRecords> Open(Station& s, const std::string& path,
                                              RunRecorder::NowFn now, std::string* error,
                                              RecordStore::SaveHook alsoInSave = {});
  ~StationRecords();  // closes, if no one did

  // What closing left: the records the file still did not take and where
  // they wait for the next start.
  struct Closing {
    size_t Waiting = 0;
    std::string Reason;     // why the file did not take them, in plain words
    std::string SpoolPath;  // where they are kept; empty when nowhere
    std::string Error;      // why they could be kept nowhere
    std::string Lost;       // then: the records as a spool file holds them
  };
  // Records the run under way as abandoned, gives the file a last chance at
  // what waits and keeps the rest in a spool file; detaches from the
  // station. Once: a second call finds nothing.
  Closing Close();

  // Records that an earlier close had kept in a spool file and this start
  // took into the file (or, when the file still refused them, into the
  // queue), and the spool files it could not read.
  size_t TakenIn() const { return takenIn_; }
  const std::vector<std::string>& SpoolProblems() const { return spoolProblems_; }
  StationRecords(const StationRecords&) = delete;
  StationRecords& operator=(const StationRecords&) = delete;

  RunRecorder& Recorder() { return recorder_; }
  // Records the file did not take yet, saved again in the background.
  SaveQueue& Waiting() { return queue_; }
  RecordStore& Store() { return store_; }
  const std::string& Path() const { return path_; }

 private:
  StationRecords(Station& s, std::string path, std::unique_ptr<SqliteDb> db, RunRecorder::NowFn now,
                 RecordStore::SaveHook alsoInSave);
  void TakeInSpools();
  void RemoveSpools(const std::string& except);

  Station& station_;
  const std::string path_;
  std::unique_ptr<SqliteDb> db_;
  RecordStore store_;
  RunRecorder recorder_;
  SaveQueue queue_;
  bool closed_ = false;
  size_t takenIn_ = 0;
  std::vector<std::string> spoolsTakenIn_;  // removed once their records are in the file
  std::vector<std::string> spoolsUnread_;   // left alone, never overwritten
  std::vector<std::string> spoolProblems_;
};
