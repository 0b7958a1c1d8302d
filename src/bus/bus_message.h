// One message for the factory's message bus as the outbox keeps it: the
// envelope's JSON text, its UniqueID and name, and what kind of news it is,
// which decides what a full outbox may drop (heartbeats first, a unit's
// messages never).
#pragma once

#include <string>

enum class BusKind { Heartbeat = 0, Station = 1, Unit = 2 };

struct BusMessage {
  std::string UniqueId;  // the envelope's UniqueID, also the AMQP message-id
  std::string Name;      // the envelope's MessageName
  BusKind Kind = BusKind::Station;
  std::string Json;  // the whole envelope, UTF-8
};
