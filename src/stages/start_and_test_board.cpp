// "Start && test the board": the board must answer on the link, identify
// itself, be the chosen variant (Lite or not), and show the serial number
// it already holds.
#include "stages/start_and_test_board.h"

#include <cstdio>

#include "link/codes.h"
#include "link/usb_surla.h"
#include "serial/serial_text.h"
#include "station/report_failure.h"
#include "station/station.h"
#include "station/station_view.h"

namespace {
constexpr int kLimitMs = 1000;  // both steps together

// The serial number already in the card, against an entered one.
void ShowCardSerial(Station& s) {
  const int32_t card = s.Run.Board.CardSerialNumber;
  if (card == kNoSerialInCard || s.SerialForced) return;
  if (s.SerialJustThisCard && card != s.SerialToAssign) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "Serial number %06d entered, but unit already has serial number %06d",
                  s.SerialToAssign, card);
    s.view.MessageBox(text, "Programming Error", MessageButtons::Ok, /*serviceNotification=*/true);
    // The card keeps its own number; it is written back by the serial stage.
    s.SerialToAssign = card;
    s.view.SetSerNoCaption(FormatSerial(s.SerialToAssign));
    s.view.SetSerNoColor(colors::Aqua);
    s.view.SetSerNoHint("Different serial number already in card");
    return;
  }
  s.view.SetSerNoCaption(FormatSerial(card));
  s.view.SetSerNoColor(colors::MoneyGreen);
  s.view.SetSerNoHint("Serial number already in card");
}
}  // namespace

StageResult StartAndTestBoard(Station& s) {
  auto& board = s.Run.Board;
  USBSurla& link = *s.BoardLink;
  if (s.StageElapsedMs > kLimitMs) {
    return ReportFailure(
        s, board.ReplySeen ? "Fault in USB connection\r\n" : "Kelpa board fails to run\r\n");
  }

  if (s.Run.Units.Of<StartAndTestState>().Step == StartTestStep::AwaitingSerial) {
    if (board.CardSerialNumber == kSerialNotReported) {
      link.QueueFrame(link_code::Idle, link_code::IdleValue);
      link.QueueFrame(link_code::Enquiry, link_code::SerialNumber);
    } else {
      s.Run.Units.Of<StartAndTestState>().Step = StartTestStep::AskedDetails;
      // Asked once: the board answers in order, so the code version
      // arriving means the checksum and the application came before it.
      link.QueueFrame(link_code::Enquiry, link_code::Checksum);
      link.QueueFrame(link_code::Enquiry, link_code::Application);
      link.QueueFrame(link_code::Enquiry, link_code::CodeVersion);
      board.CodeVersion = 0;
    }
    link.Flush();
    return StageResult::Wait();
  }

  if (board.CodeVersion == 0) {
    link.Flush();  // sends an idle frame the link poll may have queued
    return StageResult::Wait();
  }

  const bool lite = s.Selected().IsLite;
  if (lite && board.Checksum != kLiteChecksum) {
    return ReportFailure(s, "Unit is not Dornick Lite\r\n");
  }
  if (!lite && board.Checksum == kLiteChecksum) {
    return ReportFailure(s, "Unit is Dornick Lite\r\n");
  }

  ShowCardSerial(s);

  board.AcceptorCount = 0;
  board.DispenserCount = 0;
  link.QueueFrame(link_code::Enquiry, link_code::StartPeripherals);
  link.Flush();
  return StageResult::Done();
}
