// The simulated bench's own calls, beside the driver's: set the board and
// its USB unit up, inject faults, let time pass, and read back what the
// board and the unit have seen. The driver library built from the
// simulator (libd2xx_sim) exports each as SimBoard_<name>; SimBoardControl
// has them as methods. Every call answers 0 (or a count or index) on
// success and -1 when it cannot do what was asked (an unknown name, unit
// or value, a report of the wrong size).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ft_driver.h"

constexpr int kSimBoardCallCount = 17;  // the driver calls, in FtCall order

// One frame the board received: code and value as sent.
struct SimBoardFrame {
  uint16_t Code;
  uint32_t Value;
};

// A unit of the simulated bus and, behind unit 0, the board.
struct SimBoardReport {
  uint32_t Size;  // sizeof(SimBoardReport), set by the caller

  // The identity the unit presents (from its last enumeration).
  uint16_t VendorId;
  uint16_t ProductId;
  uint32_t ChipType;
  char Description[64];
  char SerialNumber[16];
  int32_t OnBus;
  int32_t Listed;      // on the bus, enabled and enumerated with ids
  int32_t OpenByHost;  // the host holds an open handle

  // Line settings the host made; -1 (FlowControl, Latency) for none yet.
  uint32_t BaudRate;
  int32_t DataBits, StopBits, Parity, FlowControl, Latency;

  // What happened to the unit.
  int32_t Enumerations, NodeRestarts, NodeEnables, ChipResets, Purges;
  uint64_t BytesFromHost;
  uint32_t BytesToHost;  // waiting for the host to read

  // What FT_EE_Program last wrote (the record's text pointers cleared).
  int32_t EepromProgrammed;
  int32_t EepromWrites;
  char EepromManufacturer[32];
  char EepromManufacturerId[16];
  char EepromDescription[64];
  char EepromSerialNumber[16];
  d2xx::FT_PROGRAM_DATA EepromRecord;

  // The board (unit 0 only; zero for the other units).
  int32_t HasBoard;
  int32_t FramesReceived, LinkChecksReceived, EchoesSent, RepliesSent;
  int32_t SelfTestPassedRequests, StartRequests, SerialWrites, UnknownReceived, Polls;
  int32_t BoardSerialNumber;  // the serial number the board holds, -1 for none
  int64_t NowMs;              // the board's simulated time
  uint32_t PendingBytes;      // answers held back by a slow board

  // Driver calls made on the whole bus, by call.
  int32_t Calls[kSimBoardCallCount];
};

// X(result, name, (parameters), (arguments)) for every call.
//
// Reset: a fresh bench (an unprogrammed unit 0x0403/0x6001 "USB Serial",
//   chip type 5, with the board behind it); the library's first bench
//   takes its settings from D2XX_SIM_BOARD, Reset's do not.
// Configure: settings as "name=value" items separated by commas,
//   semicolons or blanks; all or nothing, with the reason in error.
// SetValue: one setting (names in sim_board_control.cpp).
// AddUnit: plugs another unit in at the end of the list; its index.
// FailNext: the next `times` calls of the driver call named (FT_Write...),
//   after `skip` good ones, answer `status`.
// Unplug/Plug: unit drop-outs; afterSleeps > 0 brings it back by itself.
// Sleep: one sleep of the station's clock (drop-outs count these, the
//   board's time moves); Advance: time passes without a sleep.
// SendBytes/SendFrame: the board sends now.
// Received: copies frames the board received from number `first` on
//   (numbered from the oldest one kept: the board keeps its latest 32768);
//   the number copied.
// FindNode, IsNodeDisabled, EnableNode, RestartNode: the system's device
//   nodes of the bus (FindNode answers 0 not found, 1 matched, 2 a
//   descriptor-failure node, and selects it; IsNodeDisabled 0 or 1).
#define SIM_BOARD_FUNCTIONS(X)                                                                 \
  X(int, Reset, (), ())                                                                        \
  X(int, Configure, (const char* settings, char* error, size_t errorRoom),                     \
    (settings, error, errorRoom))                                                              \
  X(int, SetValue, (const char* name, int64_t value), (name, value))                           \
  X(int, AddUnit,                                                                              \
    (uint16_t vendorId, uint16_t productId, const char* description, const char* serialNumber, \
     uint32_t chipType),                                                                       \
    (vendorId, productId, description, serialNumber, chipType))                                \
  X(int, FailNext, (const char* call, uint32_t status, int times, int skip),                   \
    (call, status, times, skip))                                                               \
  X(int, ClearFaults, (), ())                                                                  \
  X(int, Unplug, (int unit, int afterSleeps), (unit, afterSleeps))                             \
  X(int, Plug, (int unit), (unit))                                                             \
  X(int, Sleep, (int ms), (ms))                                                                \
  X(int, Advance, (int ms), (ms))                                                              \
  X(int, SendBytes, (const uint8_t* bytes, size_t count), (bytes, count))                      \
  X(int, SendFrame, (uint16_t code, uint32_t value), (code, value))                            \
  X(int, Inspect, (int unit, SimBoardReport* report), (unit, report))                          \
  X(int, Received, (size_t first, SimBoardFrame * frames, size_t room), (first, frames, room)) \
  X(int, FindNode, (int vendorId, int productId), (vendorId, productId))                       \
  X(int, IsNodeDisabled, (), ())                                                               \
  X(int, EnableNode, (), ())                                                                   \
  X(int, RestartNode, (), ())

// The pointer type of each exported call: sim_board_fn::Reset and so on.
namespace sim_board_fn {
// params is a whole parenthesised parameter list, so it cannot be wrapped.
#define SIM_BOARD_POINTER_TYPE(result, name, params, args) \
  using name = result(*) params;  // NOLINT(bugprone-macro-parentheses)
SIM_BOARD_FUNCTIONS(SIM_BOARD_POINTER_TYPE)
#undef SIM_BOARD_POINTER_TYPE
}  // namespace sim_board_fn
