// The board link's framing and the board reply handler on any bytes the
// port may deliver, in reads of any size. Every frame assembled is the six
// bytes that followed the idle bytes, decoded least significant byte first;
// the station answers idle only with idle frames; the reply handler keeps
// the serial number the board reported last and the log's trim holds.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "diag/diag_log.h"
#include "fuzz_check.h"
#include "link/board_reply.h"
#include "link/codes.h"
#include "link/usb_surla.h"
#include "platform/absent/absent_hardware.h"
#include "platform/sim/sim_clock.h"
#include "usb/usb_access.h"

namespace {
// Plays the input back as reads: each read's size comes from one byte of
// the input, the bytes delivered from the rest; a size byte of 0xFF makes
// that read fail.
class FuzzPort : public USBAccess {
 public:
  FuzzPort(DiagLog& diag, Clock& clock, DeviceNodes& nodes, const uint8_t* data, size_t size)
      : USBAccess(diag, clock, nodes, "Kelpa", 0x0403, 0xDE50), data_(data), size_(size) {}
  bool Open() override { return true; }
  void Close() override {}
  bool CheckRecovered(const char*) override { return true; }
  bool Write(const uint8_t* bytes, int length) override {
    written.insert(written.end(), bytes, bytes + length);
    return true;
  }
  int Read(uint8_t* buffer, int capacity) override {
    if (at_ >= size_) return 0;
    const uint8_t chunk = data_[at_++];
    if (chunk == 0xFF) return -1;
    const size_t n =
        std::min({static_cast<size_t>(chunk), static_cast<size_t>(capacity), size_ - at_});
    std::copy(data_ + at_, data_ + at_ + n, buffer);
    delivered.insert(delivered.end(), data_ + at_, data_ + at_ + n);
    at_ += n;
    return static_cast<int>(n);
  }
  bool Done() const { return at_ >= size_; }

  std::vector<uint8_t> written;
  std::vector<uint8_t> delivered;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Frame {
  uint16_t code;
  uint32_t value;
  bool operator==(const Frame&) const = default;
};

// The frames in a byte stream: idle bytes between frames are skipped.
std::vector<Frame> FramesIn(const std::vector<uint8_t>& bytes) {
  std::vector<Frame> frames;
  uint8_t f[6];
  size_t n = 0;
  for (uint8_t b : bytes) {
    if (n == 0 && b == 0xFF) continue;
    f[n++] = b;
    if (n < 6) continue;
    n = 0;
    frames.push_back(
        {static_cast<uint16_t>(f[0] | f[1] << 8),
         static_cast<uint32_t>(f[2] | f[3] << 8 | f[4] << 16) | static_cast<uint32_t>(f[5]) << 24});
  }
  return frames;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DiagLog diag;
  diag.DiagLogEnabled = true;
  SimClock clock;
  UnmanagedDeviceNodes nodes;
  FuzzPort port(diag, clock, nodes, data, size);
  USBSurla link(port, diag);
  BoardReports status;
  std::vector<Frame> seen;
  int32_t lastSerial = status.CardSerialNumber;
  link.Handler = [&](uint16_t code, uint32_t value) {
    seen.push_back({code, value});
    OnBoardReply(status, diag, code, value);
    if (link_code::Kind(code) == 0xE000 && link_code::Index(code) == link_code::SerialNumber)
      lastSerial = static_cast<int32_t>(value);
    FUZZ_REQUIRE(status.CardSerialNumber == lastSerial);
  };
  for (int polls = 0; !port.Done(); ++polls) {
    const int healthy = link.Poll();
    FUZZ_REQUIRE(healthy == 0 || healthy == 1);
    FUZZ_REQUIRE(link.Flush() == 0);
    FUZZ_REQUIRE(polls <= static_cast<int>(size));
  }
  FUZZ_REQUIRE(seen == FramesIn(port.delivered));
  // Idle frames only: six bytes of 0xFF each.
  FUZZ_REQUIRE(port.written.size() % 6 == 0);
  for (uint8_t b : port.written) FUZZ_REQUIRE(b == 0xFF);
  diag.TheTimerTimer();
  FUZZ_REQUIRE(diag.Lines().size() <= static_cast<size_t>(DiagLog::kLineLimit));
  return 0;
}
