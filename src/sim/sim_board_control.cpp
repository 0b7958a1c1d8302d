/*
 * Turns flat, C-shaped calls into actions on one owned SimulatedBench: named settings, injected
 * call failures, plugging, time, raw bytes and a snapshot report. Configure and SetValue both go
 * through Setting, which looks a name up in two tables whose entries pair a range with a setter.
 * Calls that name a unit resolve its index through UnitAt and give -1 when there is no such unit.
 * Reset throws the bench away, so references and unit pointers taken from it earlier are dead
 * afterwards.
 */
#include "sim/sim_board_control.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/sim/fixed_text.h"

// Inspect fills the report's Calls by FtCall number up to kFtCallCount, so the count on the
// interface side has to agree with the driver's.
static_assert(kSimBoardCallCount == kFtCallCount);
// FindNode hands the enumerator out as a plain int. Renumbering NodeFind stops the build here
// instead of silently changing what callers receive.
static_assert(static_cast<int>(NodeFind::NotFound) == 0 &&
              static_cast<int>(NodeFind::Matched) == 1 &&
              static_cast<int>(NodeFind::DescriptorFailure) == 2);

namespace {

// The values a setting takes.
enum class Range { Flag, Int32, Count, Status, Echo, Code };

// Tests the full 64-bit value before a setter narrows it. Without this, 4294967296 given to an
// Int32 setting would be cut down to 0 and accepted.
bool InRange(Range range, int64_t value) {
  switch (range) {
    case Range::Flag:
      return value == 0 || value == 1;
    case Range::Int32:
      return value >= std::numeric_limits<int32_t>::min() &&
             value <= std::numeric_limits<int32_t>::max();
    case Range::Count:
      return value >= 0 && value <= std::numeric_limits<int32_t>::max();
    case Range::Status:
      return value >= 0 && value <= std::numeric_limits<uint32_t>::max();
    case Range::Echo:
      // Duplicated is the upper bound, so an EchoFault numbered above it is refused until this
      // line changes.
      return value >= 0 && value <= static_cast<int>(EchoFault::Duplicated);
    case Range::Code:
      return value >= 0 && value <= 0xFFFF;
  }
  return false;
}

// Does no check of its own; the setters rely on Setting having passed the value through InRange
// first.
int32_t I32(int64_t v) { return static_cast<int32_t>(v); }

// Settings of the board, by name.
struct BoardSetting {
  const char* name;
  Range range;
  void (*apply)(BoardSimulator&, int64_t);
};
// Names are compared whole and case-sensitively, prefix included. The setters capture nothing,
// which is what lets them be stored as plain function pointers.
const BoardSetting kBoardSettings[] = {
    {"Values.SerialNumber", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.SerialNumber = I32(v); }},
    {"Values.Checksum", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.Checksum = I32(v); }},
    {"Values.Application", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.Application = I32(v); }},
    {"Values.CodeVersion", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.CodeVersion = I32(v); }},
    {"Values.SelfTest", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.SelfTest = I32(v); }},
    {"Values.AcceptorCount", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.AcceptorCount = I32(v); }},
    {"Values.DispenserCount", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.DispenserCount = I32(v); }},
    {"Values.MeterStatus", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.MeterStatus = I32(v); }},
    {"Values.Switches", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Values.Switches = I32(v); }},
    {"Faults.Silent", Range::Flag, [](BoardSimulator& b, int64_t v) { b.Faults.Silent = v != 0; }},
    {"Faults.ReplyDelayPolls", Range::Count,
     [](BoardSimulator& b, int64_t v) { b.Faults.ReplyDelayPolls = I32(v); }},
    {"Faults.ReplyDelayMs", Range::Count,
     [](BoardSimulator& b, int64_t v) { b.Faults.ReplyDelayMs = I32(v); }},
    {"Faults.EchoFaultAt", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Faults.EchoFaultAt = I32(v); }},
    {"Faults.Echo", Range::Echo,
     [](BoardSimulator& b, int64_t v) { b.Faults.Echo = static_cast<EchoFault>(v); }},
    {"Faults.UnknownFrameEvery", Range::Count,
     [](BoardSimulator& b, int64_t v) { b.Faults.UnknownFrameEvery = I32(v); }},
    {"Faults.UnknownCode", Range::Code,
     [](BoardSimulator& b, int64_t v) { b.Faults.UnknownCode = static_cast<uint16_t>(v); }},
    {"Faults.GarbageAtReply", Range::Int32,
     [](BoardSimulator& b, int64_t v) { b.Faults.GarbageAtReply = I32(v); }},
    {"Faults.GarbageBytes", Range::Count,
     [](BoardSimulator& b, int64_t v) { b.Faults.GarbageBytes = I32(v); }},
    {"Board.IdleBytesBetweenFrames", Range::Count,
     [](BoardSimulator& b, int64_t v) { b.IdleBytesBetweenFrames = I32(v); }},
    {"Board.RecordFrames", Range::Flag,
     [](BoardSimulator& b, int64_t v) { b.RecordFrames = v != 0; }},
};

// Settings of a unit: "Unit.<name>" for unit 0, "Unit<n>.<name>" for unit n.
struct UnitSetting {
  const char* name;
  Range range;
  void (*apply)(SimFtUnit&, int64_t);
};
// Holds only the part after the dot; UnitIndexOf takes the unit's number off first.
const UnitSetting kUnitSettings[] = {
    {"ChipType", Range::Status,
     [](SimFtUnit& u, int64_t v) { u.ChipType = static_cast<d2xx::FT_DEVICE>(v); }},
    {"OpenElsewhere", Range::Flag, [](SimFtUnit& u, int64_t v) { u.OpenElsewhere = v != 0; }},
    {"Disabled", Range::Flag, [](SimFtUnit& u, int64_t v) { u.Disabled = v != 0; }},
    {"DescriptorFailure", Range::Flag,
     [](SimFtUnit& u, int64_t v) { u.DescriptorFailure = v != 0; }},
    {"Hung", Range::Flag, [](SimFtUnit& u, int64_t v) { u.Hung = v != 0; }},
    {"ResetCuresHang", Range::Flag, [](SimFtUnit& u, int64_t v) { u.ResetCuresHang = v != 0; }},
    {"OpenRefusal", Range::Status,
     [](SimFtUnit& u, int64_t v) { u.OpenRefusal = static_cast<d2xx::FT_STATUS>(v); }},
    {"RestartCures", Range::Flag, [](SimFtUnit& u, int64_t v) { u.RestartCures = v != 0; }},
    {"EnableRefusals", Range::Int32, [](SimFtUnit& u, int64_t v) { u.EnableRefusals = I32(v); }},
    {"WriteChunk", Range::Count,
     [](SimFtUnit& u, int64_t v) { u.WriteChunk = static_cast<size_t>(v); }},
    {"TakesNothing", Range::Flag, [](SimFtUnit& u, int64_t v) { u.TakesNothing = v != 0; }},
};

// "Unit" (0) or "Unit<digits>" ahead of the first dot; -1 when the name
// is not a unit's.
int UnitIndexOf(const std::string& name, std::string* field) {
  // For "Unit2.Hung" the dot is at 5, so the digits are "2" and the field is "Hung". Once the name
  // is known to start with "Unit", the dot is at 4 or later and dot - 4 cannot wrap.
  const size_t dot = name.find('.');
  if (dot == std::string::npos || name.compare(0, 4, "Unit") != 0) return -1;
  const std::string digits = name.substr(4, dot - 4);
  // Six digits at most keep the number within int for atoi, and the digit test refuses signs, as
  // in "Unit-1.Hung".
  if (digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  *field = name.substr(dot + 1);
  return digits.empty() ? 0 : std::atoi(digits.c_str());
}

// A space separates too, so "Unit.Hung = 1" is split at the spaces and refused because its first
// item has no value.
bool IsSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

SimBoardControl::SimBoardControl() : world_(std::make_unique<SimulatedBench>()) {}

SimBoardControl::~SimBoardControl() = default;

// The old bench is destroyed before the new one is built, so settings, added units and recorded
// frames go with it.
int SimBoardControl::Reset() {
  world_.reset();
  world_ = std::make_unique<SimulatedBench>();
  return 0;
}

// The index is the position in the bus's unit list. The pointer is borrowed from the bench, and
// null means the index is negative or past the end.
SimFtUnit* SimBoardControl::UnitAt(int index) const {
  const auto& units = world_->Bus.Units();
  if (index < 0 || index >= static_cast<int>(units.size())) return nullptr;
  return units[static_cast<size_t>(index)].get();
}

// Board names are tried first, then unit names. With apply false the same checks run but the bench
// stays untouched, which is what Configure's first pass needs.
std::string SimBoardControl::Setting(const std::string& name, int64_t value, bool apply) {
  std::string bad = name + " cannot be ";
  bad += std::to_string(value);
  for (const BoardSetting& s : kBoardSettings) {
    if (name != s.name) continue;
    if (!InRange(s.range, value)) return bad;
    if (apply) s.apply(world_->Board, value);
    return "";
  }
  std::string field;
  const int index = UnitIndexOf(name, &field);
  if (index >= 0) {
    for (const UnitSetting& s : kUnitSettings) {
      if (field != s.name) continue;
      // The unit is looked up only once the field is known: with a single unit, "Unit9.Hung"
      // reports no unit 9, while "Unit9.Foo" is an unknown setting.
      SimFtUnit* unit = UnitAt(index);
      if (unit == nullptr) return "no unit " + std::to_string(index) + " for " + name;
      if (!InRange(s.range, value)) return bad;
      if (apply) s.apply(*unit, value);
      return "";
    }
  }
  return "unknown setting " + name;
}

// Applies at once and reduces the reason for a refusal to -1; Configure is the call that passes
// the reason on.
int SimBoardControl::SetValue(const char* name, int64_t value) {
  if (name == nullptr) return -1;
  return Setting(name, value, true).empty() ? 0 : -1;
}

// Works in two passes: the whole text is parsed and checked before the first setting is applied,
// so a bad item anywhere leaves the bench as it was. The error text describes the first bad item.
int SimBoardControl::Configure(const char* settings, char* error, size_t errorRoom) {
  CopyText(error, errorRoom, "");
  if (settings == nullptr) return 0;
  struct Item {
    std::string name;
    int64_t value;
  };
  std::vector<Item> items;
  const std::string text = settings;
  size_t at = 0;
  while (at < text.size()) {
    if (IsSeparator(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string item = text.substr(at, end - at);
    at = end;
    // Splits at the first equals sign; a second one lands in the number and makes it unreadable.
    const size_t equals = item.find('=');
    if (equals == std::string::npos) {
      CopyText(error, errorRoom, "setting " + item + " has no value");
      return -1;
    }
    const std::string name = item.substr(0, equals);
    const std::string number = item.substr(equals + 1);
    char* stop = nullptr;
    // strtoll leaves errno alone on success, so an ERANGE left from earlier would get a good
    // number refused.
    errno = 0;
    // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
    const long long value = std::strtoll(number.c_str(), &stop, 0);
    // An empty number needs its own test, because strtoll then stops right at the terminator and
    // looks finished. "12x" is caught by stop pointing at the x.
    if (number.empty() || *stop != '\0' || errno == ERANGE) {
      CopyText(error, errorRoom, std::string(name).append(" cannot be ").append(number));
      return -1;
    }
    const std::string problem = Setting(name, value, false);
    if (!problem.empty()) {
      CopyText(error, errorRoom, problem);
      return -1;
    }
    items.push_back({name, value});
  }
  // The results are dropped because each item has already passed the same checks. A name given
  // twice is applied in text order, so the later value stays.
  for (const Item& item : items) Setting(item.name, item.value, true);
  return 0;
}

int SimBoardControl::AddUnit(uint16_t vendorId, uint16_t productId, const char* description,
                             const char* serialNumber, uint32_t chipType) {
  world_->Bus.AddUnit(vendorId, productId, description ? description : "",
                      serialNumber ? serialNumber : "", chipType);
  return static_cast<int>(world_->Bus.Units().size()) - 1;
}

// Finds the call by its exact FtCallName; an unknown name returns -1 and schedules nothing.
int SimBoardControl::FailNext(const char* call, uint32_t status, int times, int skip) {
  if (call == nullptr || times < 0 || skip < 0) return -1;
  for (int i = 0; i < kFtCallCount; ++i) {
    if (std::strcmp(call, FtCallName(static_cast<FtCall>(i))) == 0) {
      world_->Bus.FailNext(static_cast<FtCall>(i), status, times, skip);
      return 0;
    }
  }
  return -1;
}

int SimBoardControl::ClearFaults() {
  world_->Bus.ClearFaults();
  return 0;
}

int SimBoardControl::Unplug(int unit, int afterSleeps) {
  SimFtUnit* u = UnitAt(unit);
  if (u == nullptr) return -1;
  world_->Bus.Unplug(*u, afterSleeps);
  return 0;
}

int SimBoardControl::Plug(int unit) {
  SimFtUnit* u = UnitAt(unit);
  if (u == nullptr) return -1;
  world_->Bus.Plug(*u);
  return 0;
}

// Reaches the bus as well as the board, unlike Advance, which moves only the board's time.
int SimBoardControl::Sleep(int ms) {
  if (ms < 0) return -1;
  world_->Sleep(ms);
  return 0;
}

int SimBoardControl::Advance(int ms) {
  if (ms < 0) return -1;
  world_->Advance(ms);
  return 0;
}

// Null is accepted with a count of 0 and sends an empty vector.
int SimBoardControl::SendBytes(const uint8_t* bytes, size_t count) {
  if (bytes == nullptr && count != 0) return -1;
  world_->Board.SendBytes(std::vector<uint8_t>(bytes, bytes + count));
  return 0;
}

int SimBoardControl::SendFrame(uint16_t code, uint32_t value) {
  world_->Board.SendFrame(code, value);
  return 0;
}

// The caller must set Size beforehand; a report of another size is refused before anything is
// written to it.
int SimBoardControl::Inspect(int unit, SimBoardReport* report) {
  if (report == nullptr || report->Size != sizeof(SimBoardReport)) return -1;
  SimFtUnit* u = UnitAt(unit);
  if (u == nullptr) return -1;
  // Clears Size too, hence its restoration below, and leaves the board fields zero for a unit
  // without the board.
  std::memset(report, 0, sizeof *report);
  SimBoardReport& r = *report;
  r.Size = sizeof r;
  r.VendorId = u->VendorId;
  r.ProductId = u->ProductId;
  r.ChipType = u->ChipType;
  CopyText(r.Description, u->Description);
  CopyText(r.SerialNumber, u->SerialNumber);
  r.OnBus = u->OnBus();
  r.Listed = u->Listed();
  r.OpenByHost = u->IsOpenByHost();
  r.BaudRate = u->BaudRate;
  r.DataBits = u->DataBits;
  r.StopBits = u->StopBits;
  r.Parity = u->Parity;
  r.FlowControl = u->FlowControl;
  r.Latency = u->Latency;
  r.Enumerations = u->Enumerations;
  r.NodeRestarts = u->NodeRestarts;
  r.NodeEnables = u->NodeEnables;
  r.ChipResets = u->ChipResets;
  r.Purges = u->Purges;
  r.BytesFromHost = u->BytesFromHost;
  r.BytesToHost = static_cast<uint32_t>(u->ToHost().size());
  r.EepromProgrammed = u->Eeprom.Programmed;
  r.EepromWrites = u->Eeprom.Writes;
  CopyText(r.EepromManufacturer, u->Eeprom.Manufacturer);
  CopyText(r.EepromManufacturerId, u->Eeprom.ManufacturerId);
  CopyText(r.EepromDescription, u->Eeprom.Description);
  CopyText(r.EepromSerialNumber, u->Eeprom.SerialNumber);
  r.EepromRecord = u->Eeprom.Record;
  // Compared by address: only the bench's own Unit has the board behind it.
  if (u == &world_->Unit) {
    const BoardSimulator& b = world_->Board;
    r.HasBoard = 1;
    r.FramesReceived = b.FramesReceived;
    r.LinkChecksReceived = b.LinkChecksReceived;
    r.EchoesSent = b.EchoesSent;
    r.RepliesSent = b.RepliesSent;
    r.SelfTestPassedRequests = b.SelfTestPassedRequests;
    r.StartRequests = b.StartRequests;
    r.SerialWrites = b.SerialWrites;
    r.UnknownReceived = b.UnknownReceived;
    r.Polls = b.Polls;
    r.BoardSerialNumber = b.Values.SerialNumber;
    r.NowMs = b.NowMs;
    r.PendingBytes = static_cast<uint32_t>(b.PendingBytes());
  }
  // These counts belong to the bus, so they do not depend on which unit was asked for.
  for (int i = 0; i < kFtCallCount; ++i) r.Calls[i] = world_->Bus.Calls(static_cast<FtCall>(i));
  return 0;
}

// Copies frames from position first on and returns how many. With 5 recorded, first 3 and room 10
// it gives 2; adding each result to first pages through the list until 0 comes back.
int SimBoardControl::Received(size_t first, SimBoardFrame* frames, size_t room) {
  const auto& received = world_->Board.Received;
  if (first >= received.size()) return 0;
  if (frames == nullptr) return -1;
  // The third bound keeps the count within the int that is returned.
  const size_t n = std::min<size_t>(
      {room, received.size() - first, static_cast<size_t>(std::numeric_limits<int>::max())});
  for (size_t i = 0; i < n; ++i) frames[i] = {received[first + i].code, received[first + i].value};
  return static_cast<int>(n);
}

int SimBoardControl::FindNode(int vendorId, int productId) {
  return static_cast<int>(world_->Nodes.Find(vendorId, productId));
}

int SimBoardControl::IsNodeDisabled() { return world_->Nodes.IsDisabled() ? 1 : 0; }

int SimBoardControl::EnableNode() {
  world_->Nodes.Enable();
  return 0;
}

int SimBoardControl::RestartNode() {
  world_->Nodes.Restart();
  return 0;
}
