// A station's own record file, opened and brought up to date, with the
// recorder attached to the station: what the program, the scripted station
// and the tests set up the same way. The window's thread waits on the file
// for kWindowBusyWaitMs at most: a record the file does not take then (a
// lock held by another program, a full disk) waits in the queue.
#pragma once

#include <memory>
#include <string>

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
  static std::unique_ptr<StationRecords> Open(Station& s, const std::string& path,
                                              RunRecorder::NowFn now, std::string* error);
  ~StationRecords();  // detaches from the station
  StationRecords(const StationRecords&) = delete;
  StationRecords& operator=(const StationRecords&) = delete;

  RunRecorder& Recorder() { return recorder_; }
  // Records the file did not take yet, saved again in the background.
  SaveQueue& Waiting() { return queue_; }
  RecordStore& Store() { return store_; }
  const std::string& Path() const { return path_; }

 private:
  StationRecords(Station& s, std::string path, std::unique_ptr<SqliteDb> db,
                 RunRecorder::NowFn now);

  Station& station_;
  const std::string path_;
  std::unique_ptr<SqliteDb> db_;
  RecordStore store_;
  RunRecorder recorder_;
  SaveQueue queue_;
};
