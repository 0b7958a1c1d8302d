#include "bus/bus_sender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <proton/connection.hpp>
#include <proton/connection_options.hpp>
#include <proton/container.hpp>
#include <proton/delivery_mode.hpp>
#include <proton/error_condition.hpp>
#include <proton/message.hpp>
#include <proton/message_id.hpp>
#include <proton/messaging_handler.hpp>
#include <proton/sender.hpp>
#include <proton/sender_options.hpp>
#include <proton/ssl.hpp>
#include <proton/target_options.hpp>
#include <proton/tracker.hpp>
#include <proton/transport.hpp>
#include <proton/work_queue.hpp>
#include <thread>
#include <vector>

#include "bus/cfx_messages.h"
#include "bus/outbox.h"
#include "records/sqlite_db.h"

namespace {
// Messages sent and not yet settled, at most: the broker's accepts stream
// back while more go out, and a lost connection resends no more than this.
constexpr int kWindow = 256;
constexpr int kTickMs = 10;
constexpr int kRetryMs = 1000;
constexpr int kBusyWaitMs = 2000;
constexpr int kCloseWaitMs = 2000;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Quoted(const std::string& text) { return text.empty() ? "no reason given" : text; }
}  // namespace

struct BusSender::Shared {
  const std::string path;
  const BusSettings settings;
  const NowFn now;

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool done = false;
  bool nudged = true;
  Status status;
  std::function<void()> changed;
  proton::container* container = nullptr;  // while one runs
  // While a connection is open: its work queue, and what a nudge or a stop
  // runs there (the container's own timers are not woken by either).
  proton::work_queue* queue = nullptr;
  std::function<void()> poke;

  // Runs poke on the connection's thread, if there is one.
  void Poke() {
    if (queue) queue->add(poke);
  }

  // The sender's thread only.
  std::unique_ptr<SqliteDb> db;
  std::unique_ptr<Outbox> outbox;
  int64_t nextHeartbeatMs = 0;
  int64_t failingSeq = 0;  // the oldest message in flight when the last connection ended
  int failures = 0;

  Shared(std::string p, BusSettings s, NowFn n)
      : path(std::move(p)), settings(std::move(s)), now(std::move(n)) {}

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stop;
  }
  void Changed() {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(mutex);
      call = changed;
    }
    if (call) call();
  }
  void SetReason(const std::string& reason, bool connected) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      status.Reason = reason;
      status.Connected = connected;
    }
    Changed();
  }
  void Recount() {
    int64_t waiting = 0, setAside = 0;
    if (!outbox || !outbox->Count(&waiting, &setAside)) return;
    bool differs = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      differs = waiting != status.Waiting || setAside != status.SetAside;
      status.Waiting = waiting;
      status.SetAside = setAside;
    }
    if (differs) Changed();
  }
  // Heartbeats keep their clock whether or not the broker is there; they
  // are the first to go from a full outbox.
  void HeartbeatIfDue() {
    const int64_t t = now();
    if (t < nextHeartbeatMs) return;
    nextHeartbeatMs = t + settings.HeartbeatSeconds * 1000LL;
    outbox->Add({HeartbeatMessage(settings.Handle, settings.HeartbeatSeconds, t)}, t);
    Recount();
  }
  void Run();
  void Connect();
};

namespace {
// Keeps a Proton object that a call returns by value without copying it:
// Proton's Windows DLLs export no vtables, so a copy would not link there.
template <class T, class Make>
void Keep(std::optional<T>& slot, Make make) {
  struct Made {
    Make& make;
    operator T() const { return make(); }  // NOLINT(google-explicit-constructor)
  };
  slot.emplace(Made{make});
}

class Link : public proton::messaging_handler {
 public:
  explicit Link(BusSender::Shared& s) : s_(s) {}

  void on_container_start(proton::container& c) override {
    const BusSettings& settings = s_.settings;
    proton::connection_options options;
    options.idle_timeout(proton::duration(10000));
    if (settings.Tls()) {
      options.ssl_client_options(
          proton::ssl_client_options(settings.CaFile, proton::ssl::VERIFY_PEER_NAME));
    }
    if (settings.Anonymous) {
      options.sasl_allowed_mechs("ANONYMOUS");
    } else {
      options.user(settings.User).password(settings.Password).sasl_allowed_mechs("PLAIN");
      // PLAIN over a plain connection only where the line chose amqp://.
      options.sasl_allow_insecure_mechs(!settings.Tls());
    }
    proton::connection connection = c.connect(settings.Address, options);
    proton::sender_options senderOptions;
    senderOptions.delivery_mode(proton::delivery_mode::AT_LEAST_ONCE);
    senderOptions.target(proton::target_options().address(settings.Target));
    Keep(sender_, [&] { return connection.open_sender(settings.Target, senderOptions); });
    Tick(c);
  }

  void on_sender_open(proton::sender& sender) override {
    open_ = true;
    {
      std::lock_guard<std::mutex> lock(s_.mutex);
      s_.queue = &sender.connection().work_queue();
      s_.poke = [this] { Poked(); };
    }
    s_.SetReason({}, true);
    SendMore();
  }
  void on_sendable(proton::sender&) override { SendMore(); }

  void on_tracker_accept(proton::tracker& t) override {
    accepted_.push_back(SeqOf(t));
    Settled(SeqOf(t));
    // Deleted in batches while a backlog drains, at once when caught up.
    if (accepted_.size() >= 64 || inFlight_.empty()) Flush();
    if (inFlight_.size() < kWindow / 2) SendMore();
  }
  void on_tracker_reject(proton::tracker& t) override {
    Flush();
    s_.outbox->SetAside(SeqOf(t), "refused by the broker");
    Settled(SeqOf(t));
    s_.Recount();
  }
  // Released or modified: not taken; sent again over a new connection.
  void on_tracker_release(proton::tracker& t) override {
    Fail("the broker did not take a message", t.connection());
  }

  void on_transport_error(proton::transport& t) override { Ended(t.error().what()); }
  void on_connection_error(proton::connection& c) override { Ended(c.error().what()); }
  // The broker ended the session or link (a refused message, no right to
  // publish): the connection goes too, and the next one starts afresh.
  void on_session_error(proton::session& s) override { Fail(s.error().what(), s.connection()); }
  void on_sender_error(proton::sender& s) override { Fail(s.error().what(), s.connection()); }
  void on_transport_close(proton::transport&) override {
    {
      std::lock_guard<std::mutex> lock(s_.mutex);
      s_.queue = nullptr;
    }
    Flush();
    if (!stopping_ && reason_.empty()) reason_ = "the broker closed the connection";
    finished_ = true;
    s_.SetReason(stopping_ ? std::string() : reason_, false);
    s_.container->stop();
  }

  // Why the last connection ended, and the oldest message then unsettled.
  const std::string& Reason() const { return reason_; }
  int64_t OldestInFlight() const { return inFlight_.empty() ? 0 : inFlight_.front().first; }

 private:
  static int64_t SeqOf(const proton::tracker& t) {
    const proton::binary tag = t.tag();
    return std::atoll(std::string(tag.begin(), tag.end()).c_str());
  }

  // A nudge (new messages) or a stop, on the connection's thread.
  void Poked() {
    if (finished_) return;
    if (s_.Stopping() && !closing_) {
      closing_ = stopping_ = true;
      closingSinceMs_ = SteadyMs();
      Flush();
      sender_->connection().close();
      return;
    }
    SendMore();
  }

  void Tick(proton::container& c) {
    if (finished_) return;
    if (s_.Stopping() && !closing_) {
      closing_ = stopping_ = true;
      closingSinceMs_ = SteadyMs();
      Flush();
      if (open_) {
        sender_->connection().close();
      } else {
        c.stop();
        return;
      }
    }
    // A broker that does not answer the close: the connection is dropped.
    if (closing_ && SteadyMs() - closingSinceMs_ > kCloseWaitMs) {
      c.stop();
      return;
    }
    Flush();
    s_.HeartbeatIfDue();
    bool nudged = false;
    {
      std::lock_guard<std::mutex> lock(s_.mutex);
      nudged = s_.nudged;
      s_.nudged = false;
    }
    if (nudged) s_.Recount();  // new messages: the status counts them
    // A broker that takes a message and never settles it (RabbitMQ with
    // one over its size limit): the connection is given up, as if lost.
    if (!inFlight_.empty() &&
        SteadyMs() - inFlight_.front().second > s_.settings.SettleSeconds * 1000LL) {
      Fail("the broker did not settle a message within " +
               std::to_string(s_.settings.SettleSeconds) + " s",
           sender_->connection());
    }
    SendMore();
    c.schedule(proton::duration(kTickMs), [this, &c] { Tick(c); });
  }

  void SendMore() {
    if (!open_ || closing_) return;
    // After a connection ended over an unsettled message, that message goes
    // alone until the broker settles it: the ones behind it are not sent
    // again and again meanwhile.
    const int window = s_.failingSeq != 0 ? 1 : kWindow;
    const int room = std::min(sender_->credit(), window - static_cast<int>(inFlight_.size()));
    if (room <= 0) return;
    std::vector<OutboxEntry> entries;
    if (!s_.outbox->Waiting(lastSent_, room, &entries)) {
      s_.SetReason(s_.outbox->Error(), true);
      return;
    }
    const BusSettings& settings = s_.settings;
    for (const OutboxEntry& e : entries) {
      if (settings.MaxMessageBytes > 0 &&
          static_cast<int64_t>(e.Message.Json.size()) > settings.MaxMessageBytes) {
        s_.outbox->SetAside(e.Seq, std::to_string(e.Message.Json.size()) +
                                       " bytes, more than the broker takes (" +
                                       std::to_string(settings.MaxMessageBytes) + ")");
        lastSent_ = e.Seq;
        s_.Recount();
        continue;
      }
      proton::message m;
      m.id(proton::message_id(e.Message.UniqueId));
      m.subject(settings.Handle + "." + e.Message.Name);
      m.content_type("application/json; charset=\"utf-8\"");
      m.creation_time(proton::timestamp(e.CreatedMs));
      m.durable(true);
      m.body(proton::binary(e.Message.Json));
      m.inferred(true);  // one data section
      const size_t dot = e.Message.Name.rfind('.');
      m.properties().put("cfx-topic", e.Message.Name.substr(0, dot));
      m.properties().put("cfx-message", e.Message.Name);
      m.properties().put("cfx-handle", settings.Handle);
      const std::string tag = std::to_string(e.Seq);
      sender_->send(m, proton::binary(tag));
      inFlight_.emplace_back(e.Seq, SteadyMs());
      lastSent_ = e.Seq;
    }
  }

  void Settled(int64_t seq) {
    const auto it = std::find_if(inFlight_.begin(), inFlight_.end(),
                                 [seq](const auto& sent) { return sent.first == seq; });
    if (it != inFlight_.end()) inFlight_.erase(it);
    if (seq == s_.failingSeq) {
      s_.failures = 0;
      s_.failingSeq = 0;
    }
  }

  // Accepted messages leave the outbox in one transaction.
  void Flush() {
    if (accepted_.empty()) return;
    if (s_.outbox->Remove(accepted_)) {
      std::lock_guard<std::mutex> lock(s_.mutex);
      s_.status.Sent += static_cast<int64_t>(accepted_.size());
    }
    accepted_.clear();
    s_.Recount();
  }

  void Ended(const std::string& what) {
    if (reason_.empty()) reason_ = what;
  }
  void Fail(const std::string& what, proton::connection c) {
    Ended(what);
    if (!closing_) {
      closing_ = true;
      closingSinceMs_ = SteadyMs();
      c.close();
    }
  }

  BusSender::Shared& s_;
  std::optional<proton::sender> sender_;  // from the connection's start
  bool open_ = false;
  bool closing_ = false;
  bool stopping_ = false;  // the station is closing
  int64_t closingSinceMs_ = 0;
  bool finished_ = false;
  int64_t lastSent_ = 0;
  std::vector<std::pair<int64_t, int64_t>> inFlight_;  // seq, sent at (SteadyMs)
  std::vector<int64_t> accepted_;
  std::string reason_;
};
}  // namespace

// One connection: it ends when the broker goes, refuses the login or the
// station stops. A message in flight each time a connection ended with an
// error, RefusalsBeforeSetAside times running, is one the broker will not
// take (larger than it allows): it is set aside.
void BusSender::Shared::Connect() {
  Link link(*this);
  std::string failure;
  try {
    proton::container c(link, "station-bus");
    {
      std::lock_guard<std::mutex> lock(mutex);
      container = &c;
    }
    c.run();
  } catch (const std::exception& e) {
    failure = e.what();  // a setting the library refused (a CA file it cannot read)
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    container = nullptr;
    queue = nullptr;
  }
  if (Stopping()) return;
  if (failure.empty()) failure = Quoted(link.Reason());
  const int64_t oldest = link.OldestInFlight();
  if (oldest != 0) {
    failures = oldest == failingSeq ? failures + 1 : 1;
    failingSeq = oldest;
    if (failures >= settings.RefusalsBeforeSetAside) {
      outbox->SetAside(oldest, "the broker ended the connection over it " +
                                   std::to_string(failures) + " times: " + failure);
      failures = 0;
      failingSeq = 0;
      Recount();
    }
  }
  SetReason(failure, false);
}

void BusSender::Shared::Run() {
  std::string error;
  db = SqliteDb::Open(path, SqliteDb::Mode::ReadWrite, &error);
  if (db) {
    db->SetBusyWaitMs(kBusyWaitMs);
    outbox = std::make_unique<Outbox>(*db, settings.OutboxLimit);
    const int64_t t = now();
    outbox->Add({EndpointConnectedMessage(settings.Handle, settings.Address, settings.Target, t)},
                t);
    Recount();
  } else {
    SetReason("the record file cannot be opened: " + error, false);
  }
  while (db && !Stopping()) {
    Connect();
    // Broker away: heartbeats go on; the next try comes after a pause.
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait_for(lock, std::chrono::milliseconds(kRetryMs), [this] { return stop; });
    if (stop) break;
    lock.unlock();
    HeartbeatIfDue();
    Recount();
  }
  std::lock_guard<std::mutex> lock(mutex);
  done = true;
  wake.notify_all();
}

BusSender::BusSender(std::string recordsPath, BusSettings settings, NowFn now)
    : shared_(
          std::make_shared<Shared>(std::move(recordsPath), std::move(settings), std::move(now))) {
  // The thread holds the state too: left to end on its own after Stop's
  // wait, it still has what it uses.
  std::thread([shared = shared_] { shared->Run(); }).detach();
}

BusSender::~BusSender() { Stop(); }

void BusSender::Nudge() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->nudged = true;
  shared_->Poke();
}

bool BusSender::Stop(int maxWaitMs) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->stop = true;
  shared_->changed = nullptr;
  shared_->wake.notify_all();
  shared_->Poke();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
  // A broker that does not answer the close: the container is stopped
  // outright for the last part of the wait.
  const auto hard = deadline - std::chrono::milliseconds(maxWaitMs / 4);
  if (!shared_->wake.wait_until(lock, hard, [this] { return shared_->done; })) {
    if (shared_->container) shared_->container->stop();
    shared_->wake.wait_until(lock, deadline, [this] { return shared_->done; });
  }
  return shared_->done;
}

BusSender::Status BusSender::CurrentStatus() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->status;
}

void BusSender::SetOnStatusChanged(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->changed = std::move(changed);
}

std::string BusStatusText(const BusSender::Status& status) {
  if (status.Waiting <= 0 || status.Reason.empty()) return {};
  return std::to_string(status.Waiting) +
         (status.Waiting == 1 ? " message waiting" : " messages waiting") +
         " for the factory bus \xE2\x80\x94 " + status.Reason;
}
