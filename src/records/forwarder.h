// Sends the station's records to the line's server. The station never
// waits for it: records are safe in the station's file first, and what the
// server lacks goes over whenever it can be reached, as often as needed;
// the server keeps each record once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "records/record_store.h"

// What a forwarding pass needs besides the two stores.
struct ForwardContext {
  std::string ProgramVersion;  // a newer program tries records set aside by an older one
  // A record the server refused was set aside: its id and the server's reason.
  std::function<void(const std::string& id, const std::string& reason)> OnSetAside;
  // The program is closing: the pass ends after the record under way.
  std::function<bool()> Stopping;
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

  // How long closing waits for the thread; a server that holds it longer
  // (a connect or a statement that does not end) keeps it, not the program.
  static constexpr int kStopWaitMs = 3000;

  RecordForwarder(Settings settings, LogFn log);
  // Stops the thread: the statement under way is cancelled, what is not
  // sent waits in the file for the next start. Returns within kStopWaitMs
  // whatever the server does; the thread then ends on its own, silently.
  ~RecordForwarder();
  RecordForwarder(const RecordForwarder&) = delete;
  RecordForwarder& operator=(const RecordForwarder&) = delete;

  // A record was saved: forward it soon.
  void Nudge();
  // Records forwarded so far (for the program's own checks).
  int Forwarded() const;
  // What the window shows: records waiting for the server, records it
  // refused (set aside), and the last problem in plain words (empty while
  // forwarding works).
  struct Status {
    int64_t Waiting = 0;
    int64_t SetAside = 0;
    std::string Problem;
  };
  Status CurrentStatus() const;
  // Called on the forwarder's thread whenever CurrentStatus changes, so
  // that the window need not ask on a clock; empty stops the calls. The
  // call must not wait on anything (post an event).
  void SetOnStatusChanged(std::function<void()> changed);

 private:
  struct State;  // shared with the thread, which may outlive the forwarder
  std::shared_ptr<State> state_;
  std::thread thread_;
};
