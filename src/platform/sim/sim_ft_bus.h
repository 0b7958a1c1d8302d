// A simulated FTDI driver with its bus: units that can be listed, opened,
// programmed, unplugged, disabled or hung, with per-call fault injection.
// Bytes written to a unit go to whatever is attached behind it (the board
// simulator); bytes it sends wait in the unit's receive queue.
//
// The EEPROM is written by FT_EE_Program, but the unit keeps presenting the
// identity it enumerated with until it enumerates again: when it is
// plugged back in (Plug, or the end of a drop-out), enabled again, or its
// device node is restarted. FT_ResetDevice only resets the chip's serial
// engine and does not re-enumerate, as with the real chip.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ft_driver.h"

enum class FtCall {
  CreateDeviceInfoList,
  GetDeviceInfoList,
  Open,
  Close,
  GetDeviceInfo,
  SetLatencyTimer,
  ResetDevice,
  SetBaudRate,
  SetDataCharacteristics,
  SetFlowControl,
  SetChars,
  Purge,
  GetStatus,
  GetQueueStatus,
  Read,
  Write,
  EE_Program,
};
constexpr int kFtCallCount = 17;
const char* FtCallName(FtCall call);

// What sits behind a unit's serial lines.
class SimSerialPeer {
 public:
  virtual ~SimSerialPeer() = default;
  // Bytes the host has written.
  virtual void ReceiveFromHost(const uint8_t* bytes, size_t count) = 0;
  // The host asked how much is waiting (one poll of the link).
  virtual void HostPolled() {}
};

// What FT_EE_Program last wrote.
struct SimEeprom {
  bool Programmed = false;
  int Writes = 0;
  uint16_t VendorId = 0;
  uint16_t ProductId = 0;
  std::string Manufacturer, ManufacturerId, Description, SerialNumber;
  d2xx::FT_PROGRAM_DATA Record{};  // text pointers cleared; texts above
};

class SimFtBus;

class SimFtUnit {
 public:
  // The identity the unit presents: from its EEPROM at the last enumeration.
  uint16_t VendorId = 0x0403;
  uint16_t ProductId = 0x6001;
  std::string Description = "USB Serial";
  std::string SerialNumber;
  d2xx::FT_DEVICE ChipType = d2xx::FT_DEVICE_232R;
  uint32_t LocId = 0;
  SimEeprom Eeprom;

  // Conditions a test sets.
  bool OpenElsewhere = false;                 // listed as open, FT_Open refused
  bool Disabled = false;                      // disabled by the system: not listed
  bool DescriptorFailure = false;             // enumerated without ids: not listed
  bool Hung = false;                          // every data call fails with FT_IO_ERROR
  bool ResetCuresHang = true;                 // FT_ResetDevice clears Hung
  d2xx::FT_STATUS OpenRefusal = d2xx::FT_OK;  // FT_Open answers this while set
  bool RestartCures = true;                   // a node restart clears the three above
  int EnableRefusals = 0;                     // enables the system fails; negative: all
  size_t WriteChunk = 0;                      // most bytes one FT_Write takes; 0: all
  bool TakesNothing = false;                  // FT_Write succeeds but takes no byte

  bool OnBus() const { return on_bus_; }
  // Present to the driver: on the bus, enabled and enumerated with ids.
  bool Listed() const { return on_bus_ && !Disabled && !DescriptorFailure; }
  bool IsOpenByHost() const { return open_handle_ != 0; }

  // Bytes for the host; dropped while the unit is off the bus.
  void SendToHost(const uint8_t* bytes, size_t count);
  std::deque<uint8_t>& ToHost() { return to_host_; }
  void AttachPeer(SimSerialPeer* peer) { peer_ = peer; }

  // Line settings last made by the host.
  uint32_t BaudRate = 0;
  int DataBits = 0, StopBits = 0, Parity = 0, FlowControl = -1, Latency = -1;

  // What happened to the unit.
  int Enumerations = 0;  // plug-ins, restarts and re-enables, the first one included
  int NodeRestarts = 0;
  int NodeEnables = 0;
  int ChipResets = 0;
  int Purges = 0;
  uint64_t BytesFromHost = 0;

 private:
  friend class SimFtBus;
  bool on_bus_ = true;
  int return_after_sleeps_ = -1;
  uint32_t generation_ = 0;
  uintptr_t open_handle_ = 0;
  std::deque<uint8_t> to_host_;
  SimSerialPeer* peer_ = nullptr;
};

class SimFtBus : public FtDriver {
 public:
  SimFtBus();
  ~SimFtBus() override;

  // Plugs a new unit in at the end of the driver's list.
  SimFtUnit& AddUnit(uint16_t vendorId, uint16_t productId, const std::string& description,
                     const std::string& serialNumber = "",
                     d2xx::FT_DEVICE chipType = d2xx::FT_DEVICE_232R);
  const std::vector<std::unique_ptr<SimFtUnit>>& Units() const { return units_; }

  // The unit drops off the bus; with afterSleeps > 0 it comes back by
  // itself after that many sleeps of the station's clock.
  void Unplug(SimFtUnit& unit, int afterSleeps = -1);
  // The unit is plugged (back) in and enumerates from its EEPROM.
  void Plug(SimFtUnit& unit);
  // The system restarts or enables the unit's device node.
  void RestartNode(SimFtUnit& unit);
  void EnableNode(SimFtUnit& unit);
  // One sleep of the station's clock (drop-outs count these).
  void NoteSleep(int ms);

  // The next `times` calls of `call`, after `skip` good ones, answer
  // `status` without doing anything.
  void FailNext(FtCall call, d2xx::FT_STATUS status, int times = 1, int skip = 0);
  void ClearFaults();
  int Calls(FtCall call) const { return calls_[static_cast<int>(call)]; }
  // Runs at the start of every driver call, before faults apply.
  std::function<void(FtCall)> OnCall;

  // The unit an open handle refers to, or none.
  SimFtUnit* UnitOf(FT_HANDLE handle) const;

  FT_STATUS FT_CreateDeviceInfoList(DWORD* count) override;
  // *count on entry is the room in the list (the station passes 100).
  FT_STATUS FT_GetDeviceInfoList(d2xx::FT_DEVICE_LIST_INFO_NODE* list, DWORD* count) override;
  FT_STATUS FT_Open(int index, FT_HANDLE* handle) override;
  FT_STATUS FT_Close(FT_HANDLE handle) override;
  FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, d2xx::FT_DEVICE* type, DWORD* id, char* serialNumber,
                             char* description, void* dummy) override;
  FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms) override;
  FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
  FT_STATUS FT_SetBaudRate(FT_HANDLE handle, ULONG baud) override;
  FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                      UCHAR parity) override;
  FT_STATUS FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR xon, UCHAR xoff) override;
  FT_STATUS FT_SetChars(FT_HANDLE handle, UCHAR event, UCHAR eventEnable, UCHAR error,
                        UCHAR errorEnable) override;
  FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask) override;
  FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                         DWORD* eventStatus) override;
  FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) override;
  FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) override;
  FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written) override;
  FT_STATUS FT_EE_Program(FT_HANDLE handle, d2xx::FT_PROGRAM_DATA* data) override;

 private:
  struct Fault {
    FT_STATUS status = d2xx::FT_OK;
    int skip = 0;
    int times = 0;
  };
  struct OpenRecord {
    SimFtUnit* unit;
    uint32_t generation;
  };

  // Counts the call and answers an injected fault, if one is due.
  bool Injected(FtCall call, FT_STATUS* status);
  // The unit behind a handle that still works, or the status to answer.
  SimFtUnit* Resolve(FT_HANDLE handle, FT_STATUS* status) const;
  // Like Resolve, and fails data calls of a hung chip.
  SimFtUnit* ResolveForData(FT_HANDLE handle, FT_STATUS* status) const;
  std::vector<SimFtUnit*> ListedUnits() const;
  void Enumerate(SimFtUnit& unit);

  std::vector<std::unique_ptr<SimFtUnit>> units_;
  std::map<uintptr_t, OpenRecord> handles_;
  uintptr_t next_handle_ = 0x1000;
  std::array<int, kFtCallCount> calls_{};
  std::array<Fault, kFtCallCount> faults_{};
};
