/*
 * Builds the bus messages as JSON text from a run record or plain values, with the time passed in
 * by the caller. Each public builder assembles only its body and hands it to Envelope, which adds
 * the id and the common header and serialises the whole. RecordMessages and RunBegunMessages
 * combine those builders into the ordered lists for the end and the beginning of a run. Nothing is
 * kept between calls, and ids are drawn anew for each message, so building from the same record
 * twice gives two separate messages.
 */
#include "bus/cfx_messages.h"

#include <cstdio>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
// Compact output on one line. With the replace handler, bytes that are not valid UTF-8 become the
// replacement character; the default handler would throw, and one odd text in a record would stop
// the message.
std::string Text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The same id goes into the JSON and into m.UniqueId, so the stored row and the text sent can be
// matched. The kind stays outside the JSON; the outbox uses it to choose what may be dropped.
BusMessage Envelope(const std::string& handle, const std::string& name, BusKind kind,
                    const json& body, int64_t nowMs) {
  BusMessage m;
  m.UniqueId = NewRecordId();
  m.Name = name;
  m.Kind = kind;
  json envelope = json::object();
  envelope["MessageName"] = name;
  envelope["Version"] = kCfxVersion;
  envelope["TimeStamp"] = FormatUtc(nowMs);
  envelope["UniqueID"] = m.UniqueId;
  envelope["Source"] = handle;
  envelope["Target"] = nullptr;
  envelope["RequestID"] = nullptr;
  // The body names its own type first, as the standard's serialiser does.
  json typed = json::object();
  // nlohmann's json sorts object keys, so "$type" comes first in the text because '$' sorts before
  // letters, not because it is set first. A "$type" in body would overwrite this one through
  // update.
  typed["$type"] = name + ", CFX";
  typed.update(body);
  envelope["MessageBody"] = std::move(typed);
  m.Json = Text(envelope);
  return m;
}

json Numeric(const std::string& name, double value, const std::string& units) {
  // A braced list whose elements are all pairs starting with a string becomes a JSON object; one
  // element of another shape would turn the whole into an array.
  return {{"$type", "CFX.Structures.NumericMeasurement, CFX"},
          {"UniqueIdentifier", NewRecordId()},
          {"MeasurementName", name},
          {"MeasuredValue", {{"Value", value}, {"ValueUnits", units}}}};
}
json Boolean(const std::string& name, bool value) {
  return {{"$type", "CFX.Structures.BooleanMeasurement, CFX"},
          {"UniqueIdentifier", NewRecordId()},
          {"MeasurementName", name},
          {"Value", value}};
}
json TextValue(const std::string& name, const std::string& value) {
  return {{"$type", "CFX.Structures.TextMeasurement, CFX"},
          {"UniqueIdentifier", NewRecordId()},
          {"MeasurementName", name},
          {"Value", value}};
}

// A verdict that is neither passed nor failed is reported as "Aborted".
std::string TestResultOf(const RunRecord& r) {
  if (r.Verdict == verdict::kPassed) return "Passed";
  if (r.Verdict == verdict::kFailed) return "Failed";
  return "Aborted";
}

// A record without a serial number gives an empty string, so the identifier fields stay strings
// and never turn null.
std::string SerialText(const RunRecord& r) {
  const auto serial = r.SerialNo();
  return serial ? std::to_string(*serial) : std::string();
}

// The board's values as the run ended, on the row that ended it.
json BoardMeasurements(const RunRecord& r, int64_t boardMs) {
  json list = json::array();
  list.push_back(Numeric("Frames sent", r.FramesSent, "frames"));
  list.push_back(Numeric("Frames echoed", r.FramesEchoed, "frames"));
  list.push_back(Numeric("Frames in error", r.FramesInError, "frames"));
  list.push_back(Numeric("Self-test code", r.SelfTest, ""));
  list.push_back(Boolean("Self test passed", r.SelfTest == 0));
  list.push_back(TextValue("Software version", r.SoftwareVersion));
  list.push_back(Numeric("Application ID", r.ApplicationId, ""));
  list.push_back(TextValue("Hardware type", r.HardwareType));
  list.push_back(Numeric("Board time", static_cast<double>(boardMs) / 1000.0, "s"));
  return list;
}

json Tests(const RunRecord& r) {
  json tests = json::array();
  const int64_t startMs = ParseUtcMs(r.StartedAt);
  const int64_t endMs = ParseUtcMs(r.EndedAt);
  int64_t at = startMs;
  for (size_t i = 0; i < r.Stages.size(); ++i) {
    const StageTime& stage = r.Stages[i];
    const bool last = i + 1 == r.Stages.size();
    json test = json::object();
    test["UniqueIdentifier"] = NewRecordId();
    test["TestName"] = stage.Title;
    test["TestStartTime"] = FormatUtc(at);
    at += stage.DurationMs;
    test["TestEndTime"] = FormatUtc(at);
    // Only the last stage carries the run's verdict; the earlier ones count as passed because the
    // run went on beyond them.
    test["Result"] = last ? TestResultOf(r) : "Passed";
    json measurements = json::array();
    measurements.push_back(
        Numeric("Row time", static_cast<double>(stage.DurationMs) / 1000.0, "s"));
    json defects = json::array();
    if (last) {
      // Board time is the run's end minus its start, not the sum of the row times.
      for (auto& m : BoardMeasurements(r, endMs - startMs)) measurements.push_back(m);
      // An aborted run ends in an "Aborted" row with no defect; only a failed verdict adds one.
      if (r.Verdict == verdict::kFailed) {
        defects.push_back({{"UniqueIdentifier", NewRecordId()},
                           {"DefectCode", r.SelfTestCode ? "SELF_TEST" : "FAILED"},
                           {"Description", r.FailureLabel()},
                           {"Comments", r.FailureReason}});
      }
    }
    test["Measurements"] = std::move(measurements);
    test["DefectsFound"] = std::move(defects);
    test["SymptomsFound"] = json::array();
    tests.push_back(std::move(test));
  }
  return tests;
}

std::string TwoDigits(int64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(n));
  return text;
}
}  // namespace

// Negative spans count as zero. The divisions split the rest: 93,784,005 ms is 1 day, 2 hours, 3
// minutes, 4 seconds and 5 ms, written "1.02:03:04.005". Under a day the leading part is left out,
// and the milliseconds always have three digits.
std::string CfxDuration(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t days = ms / 86'400'000;
  const int64_t hours = ms / 3'600'000 % 24, minutes = ms / 60'000 % 60, seconds = ms / 1000 % 60;
  // The clamp above keeps the remainder within 0 to 999, so at most five bytes are needed,
  // terminator included.
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(ms % 1000));
  return (days > 0 ? std::to_string(days) + "." : std::string()) + TwoDigits(hours) + ":" +
         TwoDigits(minutes) + ":" + TwoDigits(seconds) + fraction;
}

int64_t ParseUtcMs(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  // The widths in the format are maximums, so sscanf alone would accept shorter numbers; the
  // length check demands the full 24 characters.
  if (text.size() != 24 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &year, &month,
                                       &day, &hour, &minute, &second, &ms) != 7) {
    return -1;
  }
  // The time of day is added to the date's milliseconds: 01:02:03.004 adds 3,723,004.
  return UtcMsOfDay(year, month, day) + ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
}

// Sent as a Station message, so Outbox::KeepBound may drop it when the outbox is over its limit,
// which it never does with Unit messages.
BusMessage EndpointConnectedMessage(const std::string& handle, const std::string& address,
                                    const std::string& target, int64_t nowMs) {
  return Envelope(
      handle, "CFX.EndpointConnected", BusKind::Station,
      {{"CFXHandle", handle}, {"RequestNetworkUri", address}, {"RequestTargetAddress", target}},
      nowMs);
}

BusMessage HeartbeatMessage(const std::string& handle, int heartbeatSeconds, int64_t nowMs) {
  // The interval is sent as a time span: 60 seconds becomes "00:01:00.000".
  return Envelope(
      handle, "CFX.Heartbeat", BusKind::Heartbeat,
      {{"CFXHandle", handle}, {"HeartbeatFrequency", CfxDuration(heartbeatSeconds * 1000LL)}},
      nowMs);
}

// TransactionID is the record's id, as in UnitsTestedMessage and WorkCompletedMessage; it ties a
// run's three messages together, so begun must already have the id the finished record will keep.
BusMessage WorkStartedMessage(const std::string& handle, const RunRecord& begun, int64_t nowMs) {
  const std::string serial = SerialText(begun);
  json units = json::array();
  units.push_back({{"UnitIdentifier", serial}, {"PositionNumber", 1}});
  return Envelope(handle, "CFX.Production.WorkStarted", BusKind::Unit,
                  {{"TransactionID", begun.Id},
                   {"PrimaryIdentifier", serial},
                   {"HermesIdentifier", nullptr},
                   {"Lane", 1},
                   {"UnitCount", 1},
                   {"Units", std::move(units)}},
                  nowMs);
}

BusMessage UnitsTestedMessage(const std::string& handle, const RunRecord& r, int64_t nowMs) {
  // Without a badge the account name stands in as the operator's identifier; LoginName is the
  // account either way.
  json tester = {
      {"OperatorIdentifier", r.OperatorBadge.empty() ? r.OperatorAccount : r.OperatorBadge},
      {"ActorType", "Human"},
      {"LoginName", r.OperatorAccount}};
  json unit = {{"UnitIdentifier", SerialText(r)},
               {"UnitPositionNumber", 1},
               {"OverallResult", TestResultOf(r)},
               {"Tests", Tests(r)}};
  json units = json::array();
  units.push_back(std::move(unit));
  return Envelope(handle, "CFX.Production.TestAndInspection.UnitsTested", BusKind::Unit,
                  {{"TransactionID", r.Id},
                   {"TestMethod", "Functional"},
                   {"Tester", std::move(tester)},
                   {"TestStartTime", r.StartedAt},
                   {"TestEndTime", r.EndedAt},
                   {"RecipeName", r.PartNumber},
                   {"RecipeRevision", r.ConfigDigest},
                   {"TestedUnits", std::move(units)}},
                  nowMs);
}

BusMessage WorkCompletedMessage(const std::string& handle, const RunRecord& r, int64_t nowMs) {
  const std::string serial = SerialText(r);
  // A pass is called "Completed" here, unlike the "Passed" of TestResultOf, so the two mappings
  // cannot be shared.
  const std::string result = r.Verdict == verdict::kPassed   ? "Completed"
                             : r.Verdict == verdict::kFailed ? "Failed"
                                                             : "Aborted";
  json units = json::array();
  units.push_back({{"UnitIdentifier", serial}, {"PositionNumber", 1}});
  return Envelope(handle, "CFX.Production.WorkCompleted", BusKind::Unit,
                  {{"TransactionID", r.Id},
                   {"Result", result},
                   {"PrimaryIdentifier", serial},
                   {"HermesIdentifier", nullptr},
                   {"UnitCount", 1},
                   {"Units", std::move(units)}},
                  nowMs);
}

// oldStateMs is the time spent in the state being left, not in the new one; a negative value is
// sent as zero.
BusMessage StationStateChangedMessage(const std::string& handle, const std::string& oldState,
                                      const std::string& newState, int64_t oldStateMs,
                                      int64_t nowMs) {
  return Envelope(handle, "CFX.ResourcePerformance.StationStateChanged", BusKind::Station,
                  {{"OldState", oldState},
                   {"OldStateDuration", CfxDuration(oldStateMs)},
                   {"NewState", newState},
                   {"RelatedFault", nullptr}},
                  nowMs);
}

std::vector<BusMessage> RecordMessages(const std::string& handle, const RunRecord& record,
                                       int64_t nowMs) {
  std::vector<BusMessage> messages;
  messages.push_back(UnitsTestedMessage(handle, record, nowMs));
  // A later revision sends only UnitsTested again, under the same TransactionID. Repeating the
  // other two would report the work completed twice and a change to idle that did not happen then.
  if (record.Revision == 1) {
    messages.push_back(WorkCompletedMessage(handle, record, nowMs));
    const int64_t testingMs = ParseUtcMs(record.EndedAt) - ParseUtcMs(record.StartedAt);
    messages.push_back(StationStateChangedMessage(handle, resource_state::kTesting,
                                                  resource_state::kIdle, testingMs, nowMs));
  }
  return messages;
}

// The list's order is the order in which AddInTransaction inserts the messages, and so the order
// Waiting reads them back.
std::vector<BusMessage> RunBegunMessages(const std::string& handle, const RunRecord& begun,
                                         int64_t idleMs, int64_t nowMs) {
  return {StationStateChangedMessage(handle, resource_state::kIdle, resource_state::kTesting,
                                     idleMs, nowMs),
          WorkStartedMessage(handle, begun, nowMs)};
}
