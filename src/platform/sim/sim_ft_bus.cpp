/*
 * Plays the FTDI driver and the units behind it, without hardware. Each FT_ call first goes
 * through Injected, which counts it and may fail it by script; calls that take a handle then look
 * it up and act on its unit. A handle remembers the unit's generation at opening, and unplugging
 * or enumerating raises that number, so older handles fail as with a real device that has gone.
 * Received bytes wait in the unit's to_host_ queue, while written bytes go straight to its peer.
 */
#include "platform/sim/sim_ft_bus.h"

#include <algorithm>
#include <cstring>

#include "platform/eeprom_limits.h"
#include "platform/sim/fixed_text.h"

using namespace d2xx;

const char* FtCallName(FtCall call) {
  // Indexed by the value of FtCall, so the names must stay in the order of that enum.
  static const char* const kNames[kFtCallCount] = {"FT_CreateDeviceInfoList",
                                                   "FT_GetDeviceInfoList",
                                                   "FT_Open",
                                                   "FT_Close",
                                                   "FT_GetDeviceInfo",
                                                   "FT_SetLatencyTimer",
                                                   "FT_ResetDevice",
                                                   "FT_SetBaudRate",
                                                   "FT_SetDataCharacteristics",
                                                   "FT_SetFlowControl",
                                                   "FT_SetChars",
                                                   "FT_Purge",
                                                   "FT_GetStatus",
                                                   "FT_GetQueueStatus",
                                                   "FT_Read",
                                                   "FT_Write",
                                                   "FT_EE_Program"};
  return kNames[static_cast<int>(call)];
}

void SimFtUnit::SendToHost(const uint8_t* bytes, size_t count) {
  // Bytes sent while the unit is not listed are lost, not kept for later.
  if (!Listed()) return;
  to_host_.insert(to_host_.end(), bytes, bytes + count);
}

SimFtBus::SimFtBus() = default;
SimFtBus::~SimFtBus() = default;

namespace {
std::string TextOf(const char* p) { return p ? std::string(p) : std::string(); }
}  // namespace

SimFtUnit& SimFtBus::AddUnit(uint16_t vendorId, uint16_t productId, const std::string& description,
                             const std::string& serialNumber, FT_DEVICE chipType) {
  auto unit = std::make_unique<SimFtUnit>();
  unit->VendorId = vendorId;
  unit->ProductId = productId;
  unit->Description = description;
  unit->SerialNumber = serialNumber;
  unit->ChipType = chipType;
  // Gives each unit its own location: the first gets 0x11, the second 0x12.
  unit->LocId = 0x11 + static_cast<uint32_t>(units_.size());
  // Adding counts as the first enumeration. Enumerate itself is not run, so the next one counts as
  // 2.
  unit->Enumerations = 1;
  units_.push_back(std::move(unit));
  return *units_.back();
}

// With afterSleeps 3 the unit comes back during the third NoteSleep from now. With 0 or less it
// stays away until Plug is called.
void SimFtBus::Unplug(SimFtUnit& unit, int afterSleeps) {
  unit.on_bus_ = false;
  unit.return_after_sleeps_ = afterSleeps;
  unit.to_host_.clear();
  ++unit.generation_;  // open handles stop working
}

void SimFtBus::Plug(SimFtUnit& unit) {
  unit.on_bus_ = true;
  unit.return_after_sleeps_ = -1;
  Enumerate(unit);
}

// The restart is counted even when the unit is off the bus, but nothing else happens then. Cures
// are applied before enumerating, and a disabled unit gets them without being enumerated.
void SimFtBus::RestartNode(SimFtUnit& unit) {
  ++unit.NodeRestarts;
  if (!unit.on_bus_) return;
  if (unit.RestartCures) {
    unit.Hung = false;
    unit.OpenRefusal = FT_OK;
    unit.DescriptorFailure = false;
  }
  if (!unit.Disabled) Enumerate(unit);
}

void SimFtBus::EnableNode(SimFtUnit& unit) {
  ++unit.NodeEnables;
  if (!unit.on_bus_ || !unit.Disabled) return;
  if (unit.EnableRefusals != 0) {
    // A positive count is used up one call at a time: with 2, two calls are refused and the third
    // enables the unit. A negative count is never used up and refuses for good.
    if (unit.EnableRefusals > 0) --unit.EnableRefusals;
    return;
  }
  unit.Disabled = false;
  Enumerate(unit);
}

// The chip reads its EEPROM when it enumerates; a blank EEPROM keeps the
// chip's own defaults.
void SimFtBus::Enumerate(SimFtUnit& unit) {
  // Invalidates handles opened before this point: Resolve finds their generation outdated and
  // answers FT_IO_ERROR.
  ++unit.generation_;
  ++unit.Enumerations;
  unit.to_host_.clear();
  if (unit.Eeprom.Programmed) {
    unit.VendorId = unit.Eeprom.VendorId;
    unit.ProductId = unit.Eeprom.ProductId;
    unit.Description = unit.Eeprom.Description;
    unit.SerialNumber = unit.Eeprom.SerialNumber;
  }
}

// Counts sleeps, not their length, so a unit's return does not depend on how long each wait is.
void SimFtBus::NoteSleep(int) {
  for (auto& unit : units_) {
    if (unit->on_bus_ || unit->return_after_sleeps_ <= 0) continue;
    if (--unit->return_after_sleeps_ == 0) Plug(*unit);
  }
}

// Replaces the fault set earlier for the same call. With skip 1 and times 2, the first call
// passes, the second and third fail with status, and the fourth passes again.
void SimFtBus::FailNext(FtCall call, FT_STATUS status, int times, int skip) {
  faults_[static_cast<int>(call)] = Fault{status, skip, times};
}

void SimFtBus::ClearFaults() { faults_ = {}; }

// True means the caller must return status at once; on false, status is not written. Skipped and
// failed calls are counted like the others.
bool SimFtBus::Injected(FtCall call, FT_STATUS* status) {
  ++calls_[static_cast<int>(call)];
  // Runs before the fault is looked up, so a callback that calls FailNext can still affect this
  // very call.
  if (OnCall) OnCall(call);
  Fault& fault = faults_[static_cast<int>(call)];
  if (fault.times <= 0) return false;
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  --fault.times;
  *status = fault.status;
  return true;
}

// Tells which unit a handle was opened on, even if that unit has since left the bus. Calls that
// need a live device use Resolve.
SimFtUnit* SimFtBus::UnitOf(FT_HANDLE handle) const {
  auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
  return it == handles_.end() ? nullptr : it->second.unit;
}

// Tells an unknown or closed handle (FT_INVALID_HANDLE) from one whose device has gone
// (FT_IO_ERROR). status is set in each case, so callers can return it directly.
SimFtUnit* SimFtBus::Resolve(FT_HANDLE handle, FT_STATUS* status) const {
  auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == handles_.end()) {
    *status = FT_INVALID_HANDLE;
    return nullptr;
  }
  SimFtUnit* unit = it->second.unit;
  if (!unit->Listed() || unit->generation_ != it->second.generation) {
    *status = FT_IO_ERROR;  // the device behind the handle has gone
    return nullptr;
  }
  *status = FT_OK;
  return unit;
}

// A hung unit fails only the calls that use this: the status queries, read and write. Others use
// Resolve and still get through, which lets FT_ResetDevice cure the hang.
SimFtUnit* SimFtBus::ResolveForData(FT_HANDLE handle, FT_STATUS* status) const {
  SimFtUnit* unit = Resolve(handle, status);
  if (unit && unit->Hung) {
    *status = FT_IO_ERROR;
    return nullptr;
  }
  return unit;
}

// Units come in the order they were added. FT_Open counts its index in a fresh list, so when a
// unit drops out, those after it move down by one.
std::vector<SimFtUnit*> SimFtBus::ListedUnits() const {
  std::vector<SimFtUnit*> listed;
  for (const auto& unit : units_)
    if (unit->Listed()) listed.push_back(unit.get());
  return listed;
}

FT_STATUS SimFtBus::FT_CreateDeviceInfoList(DWORD* count) {
  FT_STATUS status;
  if (Injected(FtCall::CreateDeviceInfoList, &status)) return status;
  *count = static_cast<DWORD>(ListedUnits().size());
  return FT_OK;
}

FT_STATUS SimFtBus::FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, DWORD* count) {
  FT_STATUS status;
  if (Injected(FtCall::GetDeviceInfoList, &status)) return status;
  const std::vector<SimFtUnit*> listed = ListedUnits();
  // count goes in as the room in list and comes out as the number of nodes filled; units beyond
  // the room are left out.
  const DWORD room = *count;
  DWORD n = 0;
  for (SimFtUnit* unit : listed) {
    if (n == room) break;
    FT_DEVICE_LIST_INFO_NODE& node = list[n++];
    std::memset(&node, 0, sizeof node);
    node.Flags = (unit->OpenElsewhere || unit->IsOpenByHost()) ? FT_FLAGS_OPENED : 0;
    node.Type = unit->ChipType;
    // The vendor id takes the upper 16 bits: vendor 0x1234 with product 0x5678 gives 0x12345678.
    node.ID = static_cast<ULONG>(unit->VendorId) << 16 | unit->ProductId;
    node.LocId = unit->LocId;
    CopyText(node.SerialNumber, sizeof node.SerialNumber, unit->SerialNumber);
    CopyText(node.Description, sizeof node.Description, unit->Description);
    // Handles are the bus's own numbers, never dereferenced.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    node.ftHandle = reinterpret_cast<FT_HANDLE>(unit->open_handle_);
  }
  *count = n;
  return FT_OK;
}

FT_STATUS SimFtBus::FT_Open(int index, FT_HANDLE* handle) {
  *handle = nullptr;
  FT_STATUS status;
  if (Injected(FtCall::Open, &status)) return status;
  const std::vector<SimFtUnit*> listed = ListedUnits();
  if (index < 0 || index >= static_cast<int>(listed.size())) return FT_DEVICE_NOT_FOUND;
  SimFtUnit& unit = *listed[index];
  if (unit.OpenElsewhere || unit.IsOpenByHost()) return FT_DEVICE_NOT_OPENED;
  if (unit.OpenRefusal != FT_OK) return unit.OpenRefusal;
  // Numbers are handed out in rising order, so a closed handle does not come to mean a later
  // opening.
  const uintptr_t id = next_handle_++;
  handles_[id] = OpenRecord{&unit, unit.generation_};
  unit.open_handle_ = id;
  *handle = reinterpret_cast<FT_HANDLE>(id);  // NOLINT(performance-no-int-to-ptr)
  return FT_OK;
}

FT_STATUS SimFtBus::FT_Close(FT_HANDLE handle) {
  FT_STATUS status;
  if (Injected(FtCall::Close, &status)) return status;
  // Looked up directly and not through Resolve, so the handle of an unplugged unit can still be
  // closed. Until that is done, open_handle_ keeps its number.
  auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == handles_.end()) return FT_INVALID_HANDLE;
  it->second.unit->open_handle_ = 0;
  handles_.erase(it);
  return FT_OK;
}

FT_STATUS SimFtBus::FT_GetDeviceInfo(FT_HANDLE handle, FT_DEVICE* type, DWORD* id,
                                     char* serialNumber, char* description, void*) {
  FT_STATUS status;
  if (Injected(FtCall::GetDeviceInfo, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (!unit) return status;
  if (type) *type = unit->ChipType;
  if (id) *id = static_cast<DWORD>(unit->VendorId) << 16 | unit->ProductId;
  // The caller's arrays must have room for 16 and 64 bytes, including the ending null; longer
  // texts are cut. Null pointers skip the item.
  if (serialNumber) CopyText(serialNumber, 16, unit->SerialNumber);
  if (description) CopyText(description, 64, unit->Description);
  return FT_OK;
}

FT_STATUS SimFtBus::FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms) {
  FT_STATUS status;
  if (Injected(FtCall::SetLatencyTimer, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (unit) unit->Latency = ms;
  return status;
}

FT_STATUS SimFtBus::FT_ResetDevice(FT_HANDLE handle) {
  FT_STATUS status;
  if (Injected(FtCall::ResetDevice, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (!unit) return status;
  ++unit->ChipResets;
  if (unit->ResetCuresHang) unit->Hung = false;
  return FT_OK;
}

FT_STATUS SimFtBus::FT_SetBaudRate(FT_HANDLE handle, ULONG baud) {
  FT_STATUS status;
  if (Injected(FtCall::SetBaudRate, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (!unit) return status;
  if (baud == 0) return FT_INVALID_BAUD_RATE;
  unit->BaudRate = baud;
  return FT_OK;
}

FT_STATUS SimFtBus::FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                              UCHAR parity) {
  FT_STATUS status;
  if (Injected(FtCall::SetDataCharacteristics, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (!unit) return status;
  // Accepts 7 or 8 data bits, stop bit codes 0 and 2 and parity codes 0 to 4. A refused call
  // leaves the earlier settings in place.
  if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
    return FT_INVALID_PARAMETER;
  unit->DataBits = wordLength;
  unit->StopBits = stopBits;
  unit->Parity = parity;
  return FT_OK;
}

FT_STATUS SimFtBus::FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR, UCHAR) {
  FT_STATUS status;
  if (Injected(FtCall::SetFlowControl, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (unit) unit->FlowControl = flow;
  return status;
}

FT_STATUS SimFtBus::FT_SetChars(FT_HANDLE handle, UCHAR, UCHAR, UCHAR, UCHAR) {
  FT_STATUS status;
  if (Injected(FtCall::SetChars, &status)) return status;
  // The characters are not kept; only the handle is checked, for its status.
  Resolve(handle, &status);
  return status;
}

FT_STATUS SimFtBus::FT_Purge(FT_HANDLE handle, ULONG mask) {
  FT_STATUS status;
  if (Injected(FtCall::Purge, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (!unit) return status;
  ++unit->Purges;
  // Only the receive side has a queue to empty, since FT_Write passes its bytes on at once.
  if (mask & FT_PURGE_RX) unit->to_host_.clear();
  return FT_OK;
}

FT_STATUS SimFtBus::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                 DWORD* eventStatus) {
  FT_STATUS status;
  if (Injected(FtCall::GetStatus, &status)) return status;
  SimFtUnit* unit = ResolveForData(handle, &status);
  if (!unit) return status;
  *rxBytes = static_cast<DWORD>(unit->to_host_.size());
  *txBytes = 0;
  *eventStatus = 0;
  return FT_OK;
}

FT_STATUS SimFtBus::FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) {
  FT_STATUS status;
  if (Injected(FtCall::GetQueueStatus, &status)) return status;
  SimFtUnit* unit = ResolveForData(handle, &status);
  if (!unit) return status;
  // The peer is told before the bytes are counted, so an answer it queues now is already in this
  // count. FT_GetStatus does not do this.
  if (unit->peer_) unit->peer_->HostPolled();
  *rxBytes = static_cast<DWORD>(unit->to_host_.size());
  return FT_OK;
}

FT_STATUS SimFtBus::FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) {
  *read = 0;
  FT_STATUS status;
  if (Injected(FtCall::Read, &status)) return status;
  SimFtUnit* unit = ResolveForData(handle, &status);
  if (!unit) return status;
  // Does not wait for more: with 10 bytes asked and 4 queued, it delivers 4 and still returns
  // FT_OK, so callers must look at read.
  const DWORD n = std::min<DWORD>(toRead, static_cast<DWORD>(unit->to_host_.size()));
  auto* out = static_cast<uint8_t*>(buffer);
  std::copy_n(unit->to_host_.begin(), n, out);
  unit->to_host_.erase(unit->to_host_.begin(), unit->to_host_.begin() + n);
  *read = n;
  return FT_OK;
}

FT_STATUS SimFtBus::FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written) {
  *written = 0;
  FT_STATUS status;
  if (Injected(FtCall::Write, &status)) return status;
  SimFtUnit* unit = ResolveForData(handle, &status);
  if (!unit) return status;
  DWORD n = toWrite;
  // A WriteChunk of 0 sets no limit; with 16, a write of 40 bytes takes the first 16. The call
  // still returns FT_OK, so the caller has to send the rest itself.
  if (unit->WriteChunk) n = std::min<DWORD>(n, static_cast<DWORD>(unit->WriteChunk));
  if (unit->TakesNothing) n = 0;
  *written = n;
  unit->BytesFromHost += n;
  if (unit->peer_ && n) unit->peer_->ReceiveFromHost(static_cast<const uint8_t*>(buffer), n);
  return FT_OK;
}

// The driver refuses a record that is not a version-2 record of the older
// layout, or whose texts the chip's EEPROM cannot hold.
FT_STATUS SimFtBus::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
  FT_STATUS status;
  if (Injected(FtCall::EE_Program, &status)) return status;
  SimFtUnit* unit = Resolve(handle, &status);
  if (!unit) return status;
  if (!data || data->Signature1 != 0x00000000 || data->Signature2 != 0xFFFFFFFF)
    return FT_INVALID_PARAMETER;
  // An empty text from the check means that the strings fit this chip type.
  if (!EepromTextProblem(EepromLimitsFor(static_cast<int>(unit->ChipType)), data->Manufacturer,
                         data->ManufacturerId, data->Description, data->SerialNumber)
           .empty())
    return FT_INVALID_PARAMETER;
  SimEeprom& e = unit->Eeprom;
  // Only the EEPROM changes here. The unit keeps presenting its old ids and texts until Enumerate
  // next copies the new ones.
  e.Programmed = true;
  ++e.Writes;
  e.VendorId = data->VendorId;
  e.ProductId = data->ProductId;
  e.Manufacturer = TextOf(data->Manufacturer);
  e.ManufacturerId = TextOf(data->ManufacturerId);
  e.Description = TextOf(data->Description);
  e.SerialNumber = TextOf(data->SerialNumber);
  e.Record = *data;
  // The copied record still points at the caller's strings, which may not outlive the call. Their
  // texts were stored above, so the pointers are cleared.
  e.Record.Manufacturer = e.Record.ManufacturerId = nullptr;
  e.Record.Description = e.Record.SerialNumber = nullptr;
  return FT_OK;
}
