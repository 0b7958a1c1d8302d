// Sends the station's records to the line's server. The station never
// waits for it: records are safe in the station's file first, and what the
// server lacks goes over whenever it can be reached, as often as needed;
// the server keeps each record once.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "records/record_store.h"

// What a forwarding pass needs besides the two stores.
struct ForwardContext {
  std::string ProgramVersion;  // a newer program tries records set aside by an older one
  // A record the server refused was set aside: its id and the server's reason.
  std::function<void(const std::string& id, const std::string& reason)> OnSetAside;
};

// One pass: sends up to limit records the server lacks and marks them as
// forwarded; a record the server refuses for its values is set aside and
// the pass goes on with the next. The number handled (sent or set aside),
// or -1 with *error set when the server or the file failed.
int ForwardPending(RecordStore& local, RecordStore& server, int limit, std::string* error,
                   const ForwardContext& context = {});

// The forwarding on a thread of its own, with its own connections: it
// forwards at start (records of an earlier run of the program), when nudged
// after a save, and every period while records wait; after a failure it
// tries again later, waiting longer each time up to maxRetryMs.
class RecordForwarder {
 public:
  struct Settings {
    std::string LocalPath;
    std::string ConnectionString;  // holds the password: never logged
    int PeriodMs = 30000;
    int FirstRetryMs = 1000;
    int MaxRetryMs = 60000;
    std::string ProgramVersion;  // which records set aside this program tries again
  };
  using LogFn = std::function<void(const std::string&)>;

  RecordForwarder(Settings settings, LogFn log);
  ~RecordForwarder();  // stops the thread, mid-pass work is kept
  RecordForwarder(const RecordForwarder&) = delete;
  RecordForwarder& operator=(const RecordForwarder&) = delete;

  // A record was saved: forward it soon.
  void Nudge();
  // Records forwarded so far (for the program's own checks).
  int Forwarded() const;

 private:
  void Run();
  bool Pass();  // false: the server or the file failed
  // Logs a problem once, however often it recurs; empty: all is well again.
  void Report(const std::string& problem);

  const Settings settings_;
  const LogFn log_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool nudged_ = true;  // the first pass runs at once
  int forwarded_ = 0;
  std::unique_ptr<class SqliteDb> local_;
  std::unique_ptr<class PgDb> server_;
  std::string lastProblem_;
  std::thread thread_;
};
