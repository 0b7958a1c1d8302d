/*
 * Joins saved and begun runs to the bus through an outbox kept in the record database. The save
 * hook adds a record's messages inside the caller's transaction, while the begin handler adds its
 * own through a separate connection. Both then leave delivery to the sender, which Start creates
 * and nudges. The hook and the begin handler share the idle start time, from which the next run's
 * idle span is worked out.
 */
#include "app/factory_bus_startup.h"

#include <atomic>
#include <cstdlib>

#include "bus/cfx_messages.h"
#include "bus/outbox.h"
#include "records/record_paths.h"
#include "records/recorder/run_recorder.h"

// Since when the station has been idle (no board under test), for the
// state change a run's beginning sends; a saved record's end moves it.
struct FactoryBus::State {
  // Atomic, so the save hook and the begin handler need no lock between them.
  std::atomic<int64_t> idleSinceMs{0};
};

std::unique_ptr<FactoryBus> FactoryBus::FromSettings(const std::string& dataDir, NowFn now,
                                                     std::string* error) {
  const auto env = [](const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return std::string(value ? value : "");
  };
  std::optional<BusSettings> settings =
      ReadBusSettings(dataDir, "Dornick." + StationName(), env, error);
  if (!settings) return nullptr;
  // The constructor is private, so std::make_unique cannot be used here.
  return std::unique_ptr<FactoryBus>(new FactoryBus(std::move(*settings), std::move(now)));
}

FactoryBus::FactoryBus(BusSettings settings, NowFn now)
    : settings_(std::move(settings)), now_(std::move(now)), state_(std::make_shared<State>()) {
  state_->idleSinceMs = now_();
}

FactoryBus::~FactoryBus() { Close(); }

RecordStore::SaveHook FactoryBus::AlsoInSave() const {
  // Captures copies and the shared state, not this, so the hook stays valid after the FactoryBus
  // is gone.
  return [handle = settings_.Handle, limit = settings_.OutboxLimit, now = now_, state = state_](
             SqlDb& db, const RunRecord& r, std::string* error) {
    const int64_t t = now();
    Outbox outbox(db, limit);
    if (!outbox.AddInTransaction(RecordMessages(handle, r, t), t)) {
      *error = outbox.Error();
      return false;
    }
    const int64_t ended = ParseUtcMs(r.EndedAt);
    // Later revisions of a record leave the idle start alone. With an end at 10000 ms, a run begun
    // at 25000 ms reports 15000 ms idle.
    if (r.Revision == 1 && ended > 0) state->idleSinceMs = ended;
    return true;
  };
}

void FactoryBus::Start(const std::string& recordsPath, RunRecorder& recorder, SqlDb& windowDb) {
  sender_ = std::make_unique<BusSender>(recordsPath, settings_, now_);
  BusSender* sender = sender_.get();
  recorder.OnBegun = [this, sender, &windowDb](const RunRecord& begun) {
    const int64_t t = now_();
    Outbox outbox(windowDb, settings_.OutboxLimit);
    // Not kept (the file is busy): the run goes on; its record still says
    // what it was.
    if (outbox.Add(RunBegunMessages(settings_.Handle, begun, t - state_->idleSinceMs, t), t))
      sender->Nudge();
  };
  saved_ = recorder.AddSavedListener([sender](const RunRecord&) { sender->Nudge(); });
}

void FactoryBus::Close() {
  // Unsubscribed first, so no saved record nudges a sender that is stopping.
  saved_.Reset();
  if (sender_) sender_->Stop(3000);
}

std::string FactoryBus::StatusText() const {
  return sender_ ? BusStatusText(sender_->CurrentStatus()) : std::string();
}

void FactoryBus::SetOnStatusChanged(std::function<void()> changed) {
  // Before Start there is no sender and the callback is dropped, so call this after it.
  if (sender_) sender_->SetOnStatusChanged(std::move(changed));
}
