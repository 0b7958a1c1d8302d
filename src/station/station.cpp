/*
 * Wires port, link and log together and writes words into the shared segment. Board replies update
 * Run.Board through the link's handler, and log lines go on to Events.
 */
#include "station/station.h"

#include <cstring>

#include "link/board_reply.h"
#include "link/usb_surla.h"
#include "platform/shared_memory.h"
#include "usb/ftdi_access.h"
#include "usb/program_data.h"

Station::Station(const Platform& p, StationView& v) : platform(p), view(v) {
  UsbPort =
      std::make_unique<FTDIAccess>(Diag, *platform.clock, *platform.deviceNodes, *platform.ftDriver,
                                   kBoardUsbDescription, 0x0403, 0xDE50, 9600);
  BoardLink = std::make_unique<USBSurla>(*UsbPort, Diag);
  // Run.Board is looked up at each reply, so replies follow a newly begun run.
  BoardLink->Handler = [this](uint16_t code, uint32_t value) {
    OnBoardReply(Run.Board, Diag, code, value);
  };
  logToEvents_ =
      Diag.LineAdded.Add([this](const std::string& line) { Events.Notify(LogLine{line}); });
}

Station::~Station() = default;

void Station::SetSegmentState(uint32_t state) { WriteSegmentWord(kSegmentStateOffset, state); }

bool Station::WriteSegmentWord(size_t offset, uint32_t value) {
  if (!SharedSegmentMap || !SharedSegmentMap->View()) return false;
  if (offset + 4 > SharedSegmentMap->Size()) return false;
  uint8_t* at = SharedSegmentMap->View() + offset;
  // Lowest byte first on any host: 0xaa8d4a8c is stored as 8c 4a 8d aa.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  return true;
}
