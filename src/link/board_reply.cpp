#include "link/board_reply.h"

#include "diag/diag_log.h"
#include "link/codes.h"

void OnBoardReply(BoardStatusRecord& s, DiagLog& diag, uint16_t code, uint32_t value) {
  s.ReplySeen = 1;
  const uint16_t kind = link_code::Kind(code);
  const uint16_t index = link_code::Index(code);
  const int32_t v = static_cast<int32_t>(value);
  switch (kind) {
    case 0x0000:
    case 0x0001:
    case 0x0002:
    case 0x4000:
    case 0x4001:
      return;
    case 0xE000:
      switch (index) {
        case 100:
          s.ApplicationId = v;
          diag.DiagPrintf("Application %d\r\n", v);
          return;
        case 101:
          s.CodeVersion = v;
          diag.DiagPrintf("Code Version %d\r\n", v);
          return;
        case 102:
          s.CardSelfTest = v;
          diag.DiagPrintf("Card Self Test %d\r\n", v);
          return;
        case 103:
          s.CardSerialNumber = v;
          diag.DiagPrintf("Serial Number %d\r\n", v);
          return;
        case 104:
          s.AcceptorCount = v;
          diag.DiagPrintf("Acceptor Count %d\r\n", v);
          return;
        case 105:
          s.DispenserCount = v;
          diag.DiagPrintf("Dispenser Count %d\r\n", v);
          return;
        case 106:
          s.MeterStatus = v;
          diag.DiagPrintf("Meter Status %d\r\n", v);
          return;
        case 109:
          s.Checksum = v;
          diag.DiagPrintf("Checksum %x\r\n", value);
          return;
        case 110:
          s.Switches = v;
          diag.DiagPrintf("Switches %x\r\n", value);
          return;
        default:
          diag.DiagPrintf("Invalid Enquiry Reply %x\r\n", index);
          return;
      }
    case 0xE001:
      if (code == link_code::LinkCheck || code == link_code::LinkCheckLast) {
        // The board echoes each counter complemented.
        const int32_t received = static_cast<int32_t>(~value);
        if (received != s.LinkCheckExpected) {
          // Expected, received, and which check it was (e00d within a
          // batch, e011 its last frame).
          diag.DiagPrintf("Check error %x/%x/%x\r\n", static_cast<uint32_t>(s.LinkCheckExpected),
                          static_cast<uint32_t>(received), static_cast<unsigned>(code));
          ++s.LinkCheckErrors;
        }
        ++s.LinkCheckExpected;
      }
      return;
    case 0xE003:
      if (index != 0) {
        diag.DiagPrintf("Extended Code flag with non zero Index %x\r\n", index);
      } else if (value != 0 && value != 2 && value != 3 && value != 11) {
        diag.DiagPrintf("Unknown extended code %x received\r\n", value);
      }
      return;
    default:
      diag.DiagPrintf("Unknown code %x received\r\n", kind);
      return;
  }
}
