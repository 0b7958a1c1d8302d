#include "records/recorder/save_queue.h"

#include <chrono>

#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"

SaveQueue::SaveQueue(std::string path, int retryMs, RecordStore::SaveHook alsoInSave)
    : path_(std::move(path)),
      retryMs_(retryMs),
      alsoInSave_(std::move(alsoInSave)),
      thread_([this] { Run(); }) {}

SaveQueue::~SaveQueue() { Finish(); }

std::vector<RunRecord> SaveQueue::Finish() {
  if (!finished_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    finished_ = true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

void SaveQueue::Add(const RunRecord& record, const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(record);
    // Until the queue's own next try, the reason is the one the window's
    // save met (a try may wait on a lock for long).
    if (!reason.empty()) lastError_ = reason;
  }
  wake_.notify_all();
}

void SaveQueue::SetOnSaved(std::function<void(const RunRecord&)> onSaved) {
  std::lock_guard<std::mutex> lock(mutex_);
  onSaved_ = std::move(onSaved);
}

size_t SaveQueue::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

std::string SaveQueue::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

bool SaveQueue::SaveWaiting() {
  std::vector<RunRecord> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch = waiting_;
  }
  if (batch.empty()) return true;
  std::string error;
  auto db = SqliteDb::Open(path_, SqliteDb::Mode::Create, &error);
  // Tried again soon anyway; and closing waits for the try under way.
  if (db) db->SetBusyWaitMs(retryMs_);
  if (db && MigrateRecords(*db, &error)) {
    RecordStore store(*db, alsoInSave_);
    size_t saved = 0;
    for (; saved < batch.size(); ++saved) {
      if (!store.Save(batch[saved])) {
        error = store.Error();
        break;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (onSaved_) onSaved_(batch[saved]);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(saved));
    if (saved == batch.size()) error.clear();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  lastError_ = error;
  return waiting_.empty();
}

// Nothing waiting, nothing to wake for: the thread sleeps until a record
// comes or the station closes. Only records the file refused are tried
// again on a clock.
void SaveQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (waiting_.empty()) {
      wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    } else {
      wake_.wait_for(lock, std::chrono::milliseconds(retryMs_), [this] { return stop_; });
    }
    if (stop_ || waiting_.empty()) continue;
    lock.unlock();
    SaveWaiting();
    lock.lock();
  }
  lock.unlock();
  SaveWaiting();  // the station is closing: the last chance for these
}
