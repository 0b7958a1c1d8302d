#include "serial/serial_overrides.h"

#include <limits>
#include <string>

#include "serial/ser_no_file.h"
#include "serial/serial_reuse.h"
#include "serial/serial_text.h"
#include "station/station.h"
#include "station/station_view.h"

namespace {
constexpr const char* kCannotRead = "Cannot read the serial number file";

// What the held file holds about number; false, the operator told, when it
// cannot be read.
bool ReadUse(Station& s, SerNoFile& file, int32_t number, SerialNumberUse* use) {
  if (file.FindUse(number, use)) return true;
  s.view.MessageBox(kCannotRead, "Error", MessageButtons::Ok);
  return false;
}

// A number given by hand that repeats one the file has given, or lies at or
// below its last number, needs the operator's Yes (a repaired board given
// its old number back); a stray Return answers No.
bool Confirmed(Station& s, int32_t number, const SerialNumberUse& use, const std::string& lead,
               const std::string& question) {
  const std::string reason = SerialRepeatReason(number, use);
  if (reason.empty()) return true;
  s.Diag.DiagPrintf("%s\r\n", reason.c_str());
  return s.view.MessageBox(lead + reason + "\r\n\r\n" + question, kSerialRepeatCaption,
                           MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes;
}

// "Change Once" writes nothing to the file: it is released before the
// operator is asked.
bool MayGiveOnce(Station& s, int32_t number) {
  SerialNumberUse use;
  {
    SerNoFile file(s);
    if (file.ReadLastSerNo() < 0) {
      s.view.MessageBox(kCannotRead, "Error", MessageButtons::Ok);
      return false;
    }
    if (!ReadUse(s, file, number, &use)) return false;
  }
  return Confirmed(s, number, use, "", "Give " + FormatSerial(number) + " to the next board?");
}
}  // namespace

void ChangeButtonClick(Station& s) {
  const TempSerialAnswer answer = s.view.ShowTempSerial(s.view.LastSerNoCaption());
  // Text that is not a number is taken as 0, as the operator typed it.
  const int32_t number = LeadingInteger(answer.text);
  const bool gives = answer.radioOverwrite || answer.radioJust;
  if (answer.accepted && (!gives || MayGiveOnce(s, number))) {
    s.SerialToAssign = number;
    s.view.SetSerNoCaption(FormatSerial(s.SerialToAssign));
    if (answer.radioOverwrite) {
      s.SerialForced = 1;
      s.view.SetSerNoColor(colors::Yellow);
      s.view.SetSerNoHint("Serial number to be forced into the card");
    } else if (answer.radioJust) {
      s.SerialJustThisCard = 1;
      s.view.SetSerNoColor(colors::SkyBlue);
      s.view.SetSerNoHint("Out of sequence serial number");
    } else {
      s.SerialForced = 0;
      s.SerialJustThisCard = 0;
    }
  }
  s.view.ShowCompact();
}

namespace {
// The file stays held while the operator answers, so no station can take
// a number between the reading and the marker line.
void ChangeSequence(Station& s, SerNoFile& file) {
  const int32_t last = file.ReadLastSerNo();
  if (last < 0) return;  // the operator gave up; already told

  const NewSequenceAnswer answer = s.view.ShowNewSequence(s.SerialFilePath, FormatSerial(last));
  if (!answer.accepted) return;

  int32_t number = 0;
  if (!WholeNumber(answer.text, &number)) {
    s.view.MessageBox("'" + answer.text + "' is not a valid integer value", "Error",
                      MessageButtons::Ok);
    return;
  }
  // The numbers given after the marker start at the one after it.
  if (number < std::numeric_limits<int32_t>::max()) {
    const int32_t first = number + 1;
    SerialNumberUse use;
    if (!ReadUse(s, file, first, &use)) return;
    const std::string lead = "With " + std::to_string(number) +
                             " as last number on file the next board gets " + FormatSerial(first) +
                             ".\r\n";
    if (!Confirmed(s, first, use, lead, "Restart the sequence there?")) return;
  }
  const std::string confirm = "Set " + std::to_string(number) +
                              " as last number on file\r\n (Next unit number will be " +
                              std::to_string(int64_t{number} + 1) + ")";
  if (s.view.MessageBox(confirm, "New Serial", MessageButtons::YesNo) != MessageAnswer::Yes) return;

  if (!file.AppendSerNo(number, kNewSequenceText)) {
    s.view.MessageBox("Cannot write serial number to file", "Error", MessageButtons::Ok);
    return;
  }
  s.view.SetSerNoCaption(std::to_string(number));
  s.view.SetSerNoColor(colors::SkyBlue);
  s.view.SetSerNoHint("Serial Number follows this one");
}
}  // namespace

void ChangeAllButtonClick(Station& s) {
  {
    SerNoFile file(s);
    ChangeSequence(s, file);
  }  // releases the file if it is still held
  s.view.ShowCompact();
}
