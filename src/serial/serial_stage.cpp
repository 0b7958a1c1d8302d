// "Set Serial Numner": give the board its serial number. A blank card with
// no override takes the next number from the shared serial number file;
// an override from "Change Once" supplies the number instead. The number
// is recorded in the file, the registry and on screen, then written into
// the card until the card reports it back.
#include "serial/serial_stage.h"

#include <limits>

#include "link/codes.h"
#include "link/self_test_bits.h"
#include "link/usb_surla.h"
#include "platform/registry.h"
#include "serial/ser_no_file.h"
#include "serial/serial_text.h"
#include "station/report_failure.h"
#include "station/station.h"
#include "station/station_registry.h"
#include "station/station_view.h"

namespace {

// Takes the next number from the file and records it there with the
// board's part number. Null when a number was taken, else the failure
// reason. The file is released before this returns.
const char* TakeNumberFromFile(Station& s) {
  SerNoFile file(s);
  // No engine tick may run while the file waits or asks the operator.
  int32_t last = 0;
  {
    const ActionTimerStopped stopped(s.view);
    last = file.ReadLastSerNo();
  }
  if (last < 0) return "Cannot get serial number from file\r\n";
  if (last == std::numeric_limits<int32_t>::max()) {
    s.Diag.DiagPrintf("Serial file's last number %d has no successor\r\n", last);
    return "Cannot get serial number from file\r\n";
  }
  s.SerialToAssign = last + 1;
  s.Diag.DiagPrintf("Writing Serial %d to File ...", s.SerialToAssign);
  if (!file.AppendSerNo(s.SerialToAssign, s.Selected().PartNumber)) {
    return "Cannot write serial number to file\r\n";
  }
  return nullptr;
}

void SendToCard(Station& s) {
  s.BoardLink->QueueFrame(link_code::SetSerial, static_cast<uint32_t>(s.SerialToAssign));
  s.BoardLink->QueueFrame(link_code::Enquiry, link_code::SerialNumber);
}

StageResult AssignNumber(Station& s) {
  auto& board = s.Run.Board;
  // A board that failed its self test gets no number; finishing up fails it.
  if (board.CardSelfTest != kSelfTestPassed) return StageResult::Done();

  if (!s.SerialJustThisCard && !s.SerialForced) {
    if (board.CardSerialNumber != kNoSerialInCard)
      return StageResult::Done();  // the card keeps its number
    s.Diag.DiagPrintf("Get Serial from %s\r\n", s.SerialFilePath.c_str());
    s.view.SetProgress("Obtaining serial number from file");
    if (const char* reason = TakeNumberFromFile(s)) {
      return ReportFailure(s, reason);
    }
  }

  s.LastSerialNumber = FormatSerial(s.SerialToAssign);
  s.view.SetSerNoCaption(s.LastSerialNumber);
  s.view.SetSerNoHint("serial number written to card");
  s.view.SetSerNoColor(colors::White);

  // The number is already taken; a registry that refuses it must not make
  // the board take another. The operator is told and the board goes on.
  if (!s.platform.registry->WriteUserString(kStationKey, kSerialNumberValue, s.LastSerialNumber)) {
    s.Diag.DiagPrintf(
        "Serial %s could not be stored in the registry: this PC will not remember it as its last "
        "number\r\n",
        s.LastSerialNumber.c_str());
  }
  s.view.SetLastSerNo(s.LastSerialNumber);

  SendToCard(s);
  board.CardSerialNumber = kSerialNotReported;  // only a later report can end the stage
  s.Diag.DiagPrintf(" and to card\r\n");
  s.SerialJustThisCard = 0;
  s.SerialForced = 0;
  s.Run.Units.Of<SerialStageState>().Step = SerialStageStep::AwaitingCard;
  s.BoardLink->Flush();
  return StageResult::Wait();
}
}  // namespace

StageResult SetSerialNumberStage(Station& s) {
  switch (s.Run.Units.Of<SerialStageState>().Step) {
    case SerialStageStep::NotAssigned:
      return AssignNumber(s);
    case SerialStageStep::AwaitingCard:
      // No time limit: the operator fails a card that never confirms.
      if (s.Run.Board.CardSerialNumber == s.SerialToAssign) return StageResult::Done();
      SendToCard(s);
      s.BoardLink->Flush();
      return StageResult::Wait();
    default:
      s.BoardLink->Flush();
      return StageResult::Wait();
  }
}
