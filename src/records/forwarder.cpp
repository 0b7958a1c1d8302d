#include "records/forwarder.h"

#include <algorithm>
#include <chrono>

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

RecordForwarder::RecordForwarder(Settings settings, LogFn log)
    : settings_(std::move(settings)), log_(std::move(log)) {
  thread_ = std::thread([this] { Run(); });
}

RecordForwarder::~RecordForwarder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RecordForwarder::Nudge() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    nudged_ = true;
  }
  wake_.notify_all();
}

int RecordForwarder::Forwarded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return forwarded_;
}

bool RecordForwarder::Pass() {
  std::string error;
  if (!local_) {
    local_ = SqliteDb::Open(settings_.LocalPath, SqliteDb::Mode::Create, &error);
    if (!local_ || !MigrateRecords(*local_, &error)) {
      local_.reset();
      Report("records: cannot read the station's records: " + error);
      return false;
    }
  }
  if (server_ && !server_->Healthy()) server_.reset();
  if (!server_) {
    server_ = PgDb::Connect(settings_.ConnectionString, &error);
    if (!server_ || !MigrateRecords(*server_, &error)) {
      server_.reset();
      Report("records: server " + RedactedConnectionString(settings_.ConnectionString) +
             " not reachable, records wait on the station: " + error);
      return false;
    }
  }
  RecordStore local(*local_), server(*server_);
  ForwardContext context;
  context.ProgramVersion = settings_.ProgramVersion;
  context.OnSetAside = [this](const std::string& id, const std::string& reason) {
    log_("records: the server refused record " + id +
         "; it is kept on this station and set aside (station-records retry sends it again): " +
         reason);
  };
  for (;;) {
    const int sent = ForwardPending(local, server, kBatch, &error, context);
    if (sent < 0) {
      Report("records: forwarding stopped, will retry: " + error);
      server_.reset();  // a broken connection is made anew
      return false;
    }
    Report({});
    {
      std::lock_guard<std::mutex> lock(mutex_);
      forwarded_ += sent;
      if (stop_) return true;
    }
    if (sent < kBatch) return true;
  }
}

void RecordForwarder::Report(const std::string& problem) {
  if (problem == lastProblem_) return;
  if (!problem.empty()) {
    log_(problem);
  } else {
    log_("records: forwarding to the server again");
  }
  lastProblem_ = problem;
}

void RecordForwarder::Run() {
  int retryMs = settings_.FirstRetryMs;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    int waitMs = settings_.PeriodMs;
    if (nudged_) {
      nudged_ = false;
      lock.unlock();
      const bool ok = Pass();
      lock.lock();
      if (ok) {
        retryMs = settings_.FirstRetryMs;
      } else {
        waitMs = retryMs;
        retryMs = std::min(retryMs * 2, settings_.MaxRetryMs);
      }
    }
    wake_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return stop_ || nudged_; });
    nudged_ = true;  // the period (or a nudge) ended the wait: look again
  }
}
