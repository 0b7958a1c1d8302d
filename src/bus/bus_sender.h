// Sends the outbox to the factory's broker over AMQP 1.0 on a thread of its
// own (its own connection to the record file): in order, durable, each
// deleted once the broker has settled it as accepted, a refused one set
// aside. Heartbeats go into the outbox on their clock, connected or not.
// Broker away: the messages wait and the connection is tried again.
// Nothing here blocks the caller beyond a lock held for a copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bus/bus_settings.h"

class BusSender {
 public:
  using NowFn = std::function<int64_t()>;  // ms since 1970
  struct Status {
    int64_t Waiting = 0;   // in the outbox, not set aside
    int64_t SetAside = 0;  // refused by the broker
    bool Connected = false;
    std::string Reason;  // why the messages wait (empty while they flow)
    int64_t Sent = 0;    // accepted since start
  };

  // recordsPath: the station's record file, already brought up to date.
  BusSender(std::string recordsPath, BusSettings settings, NowFn now);
  ~BusSender();  // Stop()
  BusSender(const BusSender&) = delete;
  BusSender& operator=(const BusSender&) = delete;

  // New messages are in the outbox.
  void Nudge();
  // Closes the connection and ends the thread, waiting maxWaitMs at most
  // (the thread is left to end on its own after that). True: it ended.
  bool Stop(int maxWaitMs = 3000);
  Status CurrentStatus() const;
  // Called on the sender's thread whenever the status may have changed.
  void SetOnStatusChanged(std::function<void()> changed);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// The window's line while messages wait: "N messages waiting for the
// factory bus — <reason>", or empty.
std::string BusStatusText(const BusSender::Status& status);
