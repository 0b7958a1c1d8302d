#include "records/forwarder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "records/pg_db.h"
#include "records/record_schema.h"
#include "records/sqlite_db.h"

namespace {
constexpr int kBatch = 100;
}  // namespace

int ForwardPending(RecordStore& local, RecordStore& server, int limit, std::string* error,
                   const ForwardContext& context) {
  std::vector<std::pair<std::string, int32_t>> pending;
  if (!local.Pending(limit, context.ProgramVersion, &pending)) {
    *error = local.Error();
    return -1;
  }
  int sent = 0;
  for (const auto& [id, revision] : pending) {
    if (context.Stopping && context.Stopping()) break;
    auto record = local.Load(id);
    if (!record) {
      *error = local.Error().empty() ? "record " + id + " vanished" : local.Error();
      return -1;
    }
    // A save that changes nothing is a record the server already had (an
    // earlier pass that ended before it could mark it): still forwarded.
    if (!server.Save(*record)) {
      if (!server.Refused()) {
        *error = server.Error();
        return -1;
      }
      // Sending it again cannot help: it stays here, out of the way of
      // the records after it.
      if (!local.SetAside(id, record->Revision, context.ProgramVersion, server.Error())) {
        *error = local.Error();
        return -1;
      }
      if (context.OnSetAside) context.OnSetAside(id, server.Error());
      ++sent;
      continue;
    }
    if (!local.MarkForwarded(id, record->Revision)) {
      *error = local.Error();
      return -1;
    }
    ++sent;
  }
  return sent;
}

struct RecordForwarder::State {
  State(Settings s, LogFn l) : settings(std::move(s)), log(std::move(l)) {}

  void Run();
  bool Pass();  // false: the server or the file failed
  // Logs unless the program is closing (the log's owner may be gone).
  void Log(const std::string& text);
  // Logs a problem once, however often it recurs; empty: all is well again.
  void Report(const std::string& problem);
  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stop;
  }

  const Settings settings;
  const LogFn log;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool nudged = true;  // the first pass runs at once
  bool finished = false;
  int forwarded = 0;
  PgDb* active = nullptr;  // the connection in use, for a cancel (under mutex)
  std::unique_ptr<SqliteDb> local;
  std::unique_ptr<PgDb> server;
  std::string lastProblem;
  Status status;                          // under mutex
  std::function<void()> onStatusChanged;  // under mutex
  // Counts what waits, for the window; problem: plain words or empty.
  void UpdateStatus(const std::string& problem);
};

RecordForwarder::RecordForwarder(Settings settings, LogFn log)
    : state_(std::make_shared<State>(std::move(settings), std::move(log))) {
  thread_ = std::thread([state = state_] {
    state->Run();
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->finished = true;
    }
    state->wake.notify_all();
  });
}

RecordForwarder::~RecordForwarder() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->onStatusChanged = nullptr;  // whoever listened may go with the forwarder
  state_->stop = true;
  if (state_->active) state_->active->Cancel();
  state_->wake.notify_all();
  const bool finished = state_->wake.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                              [this] { return state_->finished; });
  lock.unlock();
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();  // it holds the state it needs; the program need not wait
  }
}

void RecordForwarder::Nudge() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->nudged = true;
  }
  state_->wake.notify_all();
}

RecordForwarder::Status RecordForwarder::CurrentStatus() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->status;
}

void RecordForwarder::SetOnStatusChanged(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->onStatusChanged = std::move(changed);
}

void RecordForwarder::State::UpdateStatus(const std::string& problem) {
  int64_t waiting = -1, setAside = 0;
  if (local) {
    RecordStore store(*local);
    if (!store.CountUnsent(settings.ProgramVersion, &waiting, &setAside)) waiting = -1;
  }
  std::lock_guard<std::mutex> lock(mutex);
  const Status before = status;
  if (waiting >= 0) {
    status.Waiting = waiting;
    status.SetAside = setAside;
  }
  status.Problem = problem;
  const bool changed = status.Waiting != before.Waiting || status.SetAside != before.SetAside ||
                       status.Problem != before.Problem;
  if (changed && onStatusChanged) onStatusChanged();
}

int RecordForwarder::Forwarded() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->forwarded;
}

void RecordForwarder::State::Log(const std::string& text) {
  // Under the lock: the forwarder's destructor cannot return while a line
  // is being logged.
  std::lock_guard<std::mutex> lock(mutex);
  if (!stop) log(text);
}

bool RecordForwarder::State::Pass() {
  std::string error;
  if (!local) {
    local = SqliteDb::Open(settings.LocalPath, SqliteDb::Mode::Create, &error);
    if (!local || !MigrateRecords(*local, &error)) {
      local.reset();
      Report("records: cannot read the station's records: " + error);
      UpdateStatus("the station's record file cannot be read");
      return false;
    }
  }
  if (server && !server->Healthy()) {
    std::lock_guard<std::mutex> lock(mutex);
    active = nullptr;
    server.reset();
  }
  if (!server) {
    auto connected = PgDb::Connect(settings.ConnectionString, &error);
    if (!connected || !CheckServerSchema(*connected, &error)) {
      Report("records: server " + RedactedConnectionString(settings.ConnectionString) + ": " +
             PlainConnectProblem(error) + ", records wait on the station (" + error + ")");
      UpdateStatus(PlainConnectProblem(error));
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (stop) return true;
    server = std::move(connected);
    active = server.get();
  }
  RecordStore localStore(*local), serverStore(*server);
  ForwardContext context;
  context.ProgramVersion = settings.ProgramVersion;
  context.OnSetAside = [this](const std::string& id, const std::string& reason) {
    Log("records: the server refused record " + id +
        "; it is kept on this station and set aside (station-records retry sends it again): " +
        reason);
  };
  context.Stopping = [this] { return Stopping(); };
  for (;;) {
    const int sent = ForwardPending(localStore, serverStore, kBatch, &error, context);
    if (sent < 0) {
      if (Stopping()) return true;  // a cancelled statement, not a problem
      Report("records: forwarding stopped, will retry: " + error);
      // The server's records_save names a login that may not write this
      // station's records (its administrator lists it in station_accounts).
      const bool notItsAccount =
          error.find("may not write records of station") != std::string::npos;
      UpdateStatus(!server->Healthy() ? "connection to the server lost"
                   : notItsAccount    ? "this station's login may not save its records there"
                                      : "the server did not take a record, tried again later");
      std::lock_guard<std::mutex> lock(mutex);
      active = nullptr;
      server.reset();  // a broken connection is made anew
      return false;
    }
    Report({});
    UpdateStatus({});
    {
      std::lock_guard<std::mutex> lock(mutex);
      forwarded += sent;
      if (stop) return true;
    }
    if (sent < kBatch) return true;
  }
}

void RecordForwarder::State::Report(const std::string& problem) {
  if (problem == lastProblem) return;
  Log(problem.empty() ? "records: forwarding to the server again" : problem);
  lastProblem = problem;
}

void RecordForwarder::State::Run() {
  int retryMs = settings.FirstRetryMs;
  std::unique_lock<std::mutex> lock(mutex);
  while (!stop) {
    int waitMs = settings.PeriodMs;
    if (nudged) {
      nudged = false;
      lock.unlock();
      const bool ok = Pass();
      lock.lock();
      if (ok) {
        retryMs = settings.FirstRetryMs;
      } else {
        waitMs = retryMs;
        retryMs = std::min(retryMs * 2, settings.MaxRetryMs);
      }
    }
    wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return stop || nudged; });
    nudged = true;  // the period (or a nudge) ended the wait: look again
  }
}
