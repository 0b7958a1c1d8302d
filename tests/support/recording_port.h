// A USB port that records every write as link frames and hands out
// scripted bytes on reads. Tests put a USBSurla over it in place of the
// station's link and play the board through OnWrite and Deliver.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "usb/usb_access.h"

struct Frame {
  uint16_t code = 0;
  uint32_t value = 0;
  bool operator==(const Frame&) const = default;
};

inline void PrintTo(const Frame& f, std::ostream* os) {
  *os << std::hex << "(" << f.code << ", " << f.value << ")" << std::dec;
}

class RecordingPort : public USBAccess {
 public:
  RecordingPort(DiagLog& diag, Clock& clock, DeviceNodes& nodes)
      : USBAccess(diag, clock, nodes, "Kelpa", 0x0403, 0xDE50) {}

  bool Open() override {
    IsOpen = 1;
    return true;
  }
  void Close() override {
    IsOpen = 0;
    ++Closes;
  }
  bool CheckRecovered(const char*) override { return true; }

  bool Write(const uint8_t* bytes, int length) override {
    std::vector<Frame> frames;
    for (int i = 0; i + 6 <= length; i += 6) {
      frames.push_back({static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8),
                        static_cast<uint32_t>(bytes[i + 2]) |
                            static_cast<uint32_t>(bytes[i + 3]) << 8 |
                            static_cast<uint32_t>(bytes[i + 4]) << 16 |
                            static_cast<uint32_t>(bytes[i + 5]) << 24});
    }
    TornBytes += length % 6;
    Writes.push_back(frames);
    Frames.insert(Frames.end(), frames.begin(), frames.end());
    if (OnWrite) OnWrite(frames);
    return WriteSucceeds;
  }

  int Read(uint8_t* buffer, int capacity) override {
    int n = 0;
    while (n < capacity && !pending_.empty()) {
      buffer[n++] = pending_.front();
      pending_.pop_front();
    }
    return n;
  }

  // Bytes the next reads hand out, as the board would send a frame.
  void Deliver(uint16_t code, uint32_t value) {
    const uint8_t bytes[6] = {static_cast<uint8_t>(code),        static_cast<uint8_t>(code >> 8),
                              static_cast<uint8_t>(value),       static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    pending_.insert(pending_.end(), bytes, bytes + 6);
  }
  bool HasPending() const { return !pending_.empty(); }

  // Frames of every write, in order; one entry per Write call.
  std::vector<std::vector<Frame>> Writes;
  std::vector<Frame> Frames;
  int TornBytes = 0;  // bytes of writes that were not whole frames
  int Closes = 0;
  bool WriteSucceeds = true;
  std::function<void(const std::vector<Frame>&)> OnWrite;

 private:
  std::deque<uint8_t> pending_;
};
