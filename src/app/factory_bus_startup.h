// The station on the factory's message bus, when the line's data folder
// has the bus settings (bus/bus_settings.h): the one place that joins the
// run records to the bus. A run's beginning (WorkStarted) and each saved
// record (UnitsTested, WorkCompleted) become outbox messages in the record
// file, the record's in the same transaction as the record itself; the
// sender takes them to the broker on its own thread. Without the settings
// file there is no bus and nothing here runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bus/bus_sender.h"
#include "bus/bus_settings.h"
#include "platform/listener_list.h"
#include "records/record_store.h"

class RunRecorder;
class SqlDb;

class FactoryBus {
 public:
  using NowFn = std::function<int64_t()>;
  // Null without the settings file, or (with *error) when it is not usable.
  static std::unique_ptr<FactoryBus> FromSettings(const std::string& dataDir, NowFn now,
                                                  std::string* error);
  ~FactoryBus();

  // For the records' store: a saved record's messages, in its transaction.
  RecordStore::SaveHook AlsoInSave() const;
  // Starts the sender once the record file is up to date; listens to the
  // recorder (windowDb: the file as the window's thread has it open).
  void Start(const std::string& recordsPath, RunRecorder& recorder, SqlDb& windowDb);
  // Stops the sender, waiting 3 s at most. Once.
  void Close();
  std::string StatusText() const;
  void SetOnStatusChanged(std::function<void()> changed);
  const BusSettings& Settings() const { return settings_; }

 private:
  FactoryBus(BusSettings settings, NowFn now);
  struct State;

  const BusSettings settings_;
  const NowFn now_;
  std::shared_ptr<State> state_;
  std::unique_ptr<BusSender> sender_;
  Subscription saved_;  // the recorder's news of saved records: the sender is nudged
};
