// Records the station's file would not take (another program holding its
// lock, a full disk, a file size limit): kept in memory and saved again
// on a thread of its own until the file takes them, so the window never
// waits on the file and no record is dropped while the station runs. A
// record is tried at once as it comes, then every retryMs while any waits;
// with none waiting the thread sleeps.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "records/record_store.h"
#include "records/run_record.h"

class SaveQueue {
 public:
  // path: the station's record file (the queue opens its own connection);
  // alsoInSave: as the station's own store has it.
  explicit SaveQueue(std::string path, int retryMs = 1000, RecordStore::SaveHook alsoInSave = {});
  // Finish, if not done yet.
  ~SaveQueue();
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;

  // reason: why the file did not take it (the file's own message).
  void Add(const RunRecord& record, const std::string& reason);
  // One last try for what still waits, then the thread ends: what the file
  // still did not take, in the order it came.
  std::vector<RunRecord> Finish();
  // Records waiting for the file.
  size_t Waiting() const;
  // The latest reason the file did not take them (empty once it did).
  std::string LastError() const;

  // After a waiting record was saved, called on the queue's thread; empty
  // stops the calls (before what it calls is gone).
  void SetOnSaved(std::function<void(const RunRecord&)> onSaved);

 private:
  void Run();
  bool SaveWaiting();  // true when nothing waits any more

  const std::string path_;
  const int retryMs_;
  const RecordStore::SaveHook alsoInSave_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<RunRecord> waiting_;
  std::string lastError_;
  std::function<void(const RunRecord&)> onSaved_;
  bool stop_ = false;
  bool finished_ = false;
  std::thread thread_;
};
