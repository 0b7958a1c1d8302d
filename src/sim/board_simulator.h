// The board's side of the link, attached behind a simulated FTDI unit: it
// answers enquiries 100 to 110, echoes link checks complemented, keeps the
// serial number written with 0xE009 and sends idle bytes between frames.
// It runs in simulated time: answers are produced when the station writes,
// and a slow board releases them on later polls of the unit or after
// Advance; nothing runs on its own, so tests need no threads.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sim/sim_ft_bus.h"

// What the board reports.
struct BoardValues {
  int32_t SerialNumber = -1;      // -1: the board holds none
  int32_t Checksum = 0x5A3C1234;  // -2 marks a Lite unit
  int32_t Application = 1;
  int32_t CodeVersion = 0x0301000C;
  int32_t SelfTest = 1;
  int32_t AcceptorCount = 1;
  int32_t DispenserCount = 1;
  int32_t MeterStatus = 0;
  int32_t Switches = 0;
};

enum class EchoFault { None, Wrong, Missing, Duplicated };

// How the board misbehaves.
struct BoardFaults {
  bool Silent = false;      // receives everything, answers nothing
  int ReplyDelayPolls = 0;  // answers reach the unit only this many polls later
  int ReplyDelayMs = 0;     // ... and this much simulated time later
  // The link check received as number EchoFaultAt (from 0, counted over
  // the board's life) is echoed wrongly, not at all, or twice.
  int EchoFaultAt = -1;
  EchoFault Echo = EchoFault::None;
  // Every UnknownFrameEvery-th reply frame is followed by a frame the
  // station does not know (0 = never).
  int UnknownFrameEvery = 0;
  uint16_t UnknownCode = 0x2000;
  // GarbageBytes bytes (never 0xFF) go out ahead of reply frame number
  // GarbageAtReply (from 0): the station's framing slips.
  int GarbageAtReply = -1;
  int GarbageBytes = 1;
};

class BoardSimulator : public SimSerialPeer {
 public:
  struct Frame {
    uint16_t code;
    uint32_t value;
  };

  explicit BoardSimulator(SimFtUnit& unit);
  ~BoardSimulator() override;

  BoardValues Values;
  BoardFaults Faults;
  int IdleBytesBetweenFrames = 2;  // 0xFF bytes ahead of every frame sent

  // Sends a frame now (after the idle bytes), outside any exchange.
  void SendFrame(uint16_t code, uint32_t value);
  // Sends raw bytes now.
  void SendBytes(const std::vector<uint8_t>& bytes);
  // Simulated time passes; delayed answers that are due go out.
  void Advance(int ms);

  // The board's two LEDs as its firmware drives them: the red one flashes
  // while the firmware runs (a silent board counts as not running), the
  // green one from request 107 (self test passed) until the board is
  // started again with request 108.
  bool RedLedFlashing() const { return !Faults.Silent; }
  bool GreenLedFlashing() const { return !Faults.Silent && green_led_; }

  // What the board has seen.
  // The record keeps the latest frames only: more than one board run's
  // worth (a link check alone is 20500 frames), yet bounded however long a
  // bench runs.
  static constexpr size_t kReceivedKept = 32768;
  bool RecordFrames = true;
  std::deque<Frame> Received;
  int FramesReceived = 0;
  int LinkChecksReceived = 0;
  int EchoesSent = 0;
  int RepliesSent = 0;             // reply frames of any kind, echoes included
  int SelfTestPassedRequests = 0;  // request 107
  int StartRequests = 0;           // request 108
  int SerialWrites = 0;            // frames 0xE009
  int UnknownReceived = 0;
  int Polls = 0;
  int64_t NowMs = 0;
  size_t PendingBytes() const;

  void ReceiveFromHost(const uint8_t* bytes, size_t count) override;
  void HostPolled() override;

 private:
  struct Pending {
    std::vector<uint8_t> bytes;
    int duePoll;
    int64_t dueMs;
  };
  void OnFrame(uint16_t code, uint32_t value);
  void Reply(uint16_t code, uint32_t value);
  void Emit(std::vector<uint8_t> bytes);
  void Release();

  SimFtUnit& unit_;
  uint8_t frame_[6] = {};
  int count_ = 0;
  std::deque<Pending> pending_;
  bool green_led_ = false;
};
