/*
 * Takes one reply from the board, as a code and a value, and updates BoardReports with it. The
 * kind part of the code picks the case: enquiry replies are stored through a table, link checks
 * are compared with a running counter, and extended codes are only checked. A reply of an unknown
 * kind is logged and changes nothing but ReplySeen.
 */
#include "link/board_reply.h"

#include "diag/diag_log.h"
#include "link/codes.h"

namespace {
// The replies to an enquiry (kind E000): the value each index carries and
// the name the log gives it.
struct EnquiryReply {
  uint16_t Index;
  // A pointer to member lets one loop store every entry, so another enquiry index needs only a new
  // row.
  int32_t BoardReports::*Field;
  const char* Name;
  bool Hex;  // logged in hex, as a bit pattern
};
constexpr EnquiryReply kEnquiryReplies[] = {
    {100, &BoardReports::ApplicationId, "Application", false},
    {101, &BoardReports::CodeVersion, "Code Version", false},
    {102, &BoardReports::CardSelfTest, "Card Self Test", false},
    {103, &BoardReports::CardSerialNumber, "Serial Number", false},
    {104, &BoardReports::AcceptorCount, "Acceptor Count", false},
    {105, &BoardReports::DispenserCount, "Dispenser Count", false},
    {106, &BoardReports::MeterStatus, "Meter Status", false},
    {109, &BoardReports::Checksum, "Checksum", true},
    {110, &BoardReports::Switches, "Switches", true},
};
}  // namespace

void OnBoardReply(BoardReports& s, DiagLog& diag, uint16_t code, uint32_t value) {
  // Set before the switch, so ignored and unknown codes count as a reply too.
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
      for (const EnquiryReply& reply : kEnquiryReplies) {
        if (reply.Index != index) continue;
        s.*reply.Field = v;
        if (reply.Hex)
          diag.DiagPrintf("%s %x\r\n", reply.Name, value);
        else
          diag.DiagPrintf("%s %d\r\n", reply.Name, v);
        return;
      }
      // Indexes without a row, such as 107, end up here and store nothing; 107 is logged in hex as
      // 6b.
      diag.DiagPrintf("Invalid Enquiry Reply %x\r\n", index);
      return;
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
        // Moves on by one per check, whatever was received: expecting 5 and getting 9 logs one
        // error, and the next check is compared with 6.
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
