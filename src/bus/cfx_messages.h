// The station's messages in the factory's exchange format (CFX 2.x, JSON):
// each a CFXEnvelope around one message body, made from a run's record or
// from the facts of a run as it begins, never from the station's state.
// docs/cfx-schema.json describes exactly these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_message.h"
#include "records/run_record.h"

// The resource states the station passes through, by their standard codes.
namespace resource_state {
constexpr const char* kTesting = "1100";  // PRD_RegularWork: a board under test
constexpr const char* kIdle = "2200";     // SBY_NoProduct: waiting for a board
constexpr const char* kDown = "5000";     // USD: a fault the operator must clear
}  // namespace resource_state

inline constexpr const char* kCfxVersion = "2.0";

// A time span as the standard writes it ("hh:mm:ss.fff", days ahead as "d.").
std::string CfxDuration(int64_t ms);

// At start: the station is there, and where it publishes.
BusMessage EndpointConnectedMessage(const std::string& handle, const std::string& address,
                                    const std::string& target, int64_t nowMs);
BusMessage HeartbeatMessage(const std::string& handle, int heartbeatSeconds, int64_t nowMs);
// begun: the record as the run began (id, start, variant, operator).
BusMessage WorkStartedMessage(const std::string& handle, const RunRecord& begun, int64_t nowMs);
BusMessage UnitsTestedMessage(const std::string& handle, const RunRecord& record, int64_t nowMs);
BusMessage WorkCompletedMessage(const std::string& handle, const RunRecord& record, int64_t nowMs);
BusMessage StationStateChangedMessage(const std::string& handle, const std::string& oldState,
                                      const std::string& newState, int64_t oldStateMs,
                                      int64_t nowMs);

// What a saved record tells the bus, in order: its UnitsTested and, the
// first time it is saved, its WorkCompleted and the station idle again.
std::vector<BusMessage> RecordMessages(const std::string& handle, const RunRecord& record,
                                       int64_t nowMs);
// What a run's beginning tells: the station testing, then WorkStarted.
// idleMs: how long the station had been idle.
std::vector<BusMessage> RunBegunMessages(const std::string& handle, const RunRecord& begun,
                                         int64_t idleMs, int64_t nowMs);

// Milliseconds since 1970 of a record's "YYYY-MM-DDTHH:MM:SS.mmmZ", or -1.
int64_t ParseUtcMs(const std::string& text);
