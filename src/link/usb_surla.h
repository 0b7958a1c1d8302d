// The board link: six-byte frames (16-bit code, 32-bit value, least
// significant byte first) over the USB port, with idle bytes 0xFF between
// frames.
#pragma once

#include <cstdint>
#include <functional>

class USBAccess;
class DiagLog;

using FrameHandler = std::function<void(uint16_t code, uint32_t value)>;

class USBSurla {
 public:
  static constexpr int kTransmitSize = 12288;  // 2048 frames
  static constexpr int kReceiveSize = 4080;

  USBSurla(USBAccess& port, DiagLog& diag);

  void QueueFrame(uint16_t code, uint32_t value);
  // 0 when nothing was queued or the write succeeded, -1 when it failed.
  int32_t Flush();
  // 1 when the last read reported no error, 0 otherwise.
  int Poll();

  FrameHandler Handler;

  int16_t Fill() const { return fill_; }
  uint16_t Assembled() const { return count_; }

 private:
  USBAccess& port_;
  DiagLog& diag_;
  uint8_t transmit_[kTransmitSize];
  int16_t fill_ = 0;
  uint8_t receive_[kReceiveSize];
  uint8_t frame_[6];
  uint16_t count_ = 0;
};
