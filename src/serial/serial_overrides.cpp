#include "serial/serial_overrides.h"

#include <string>

#include "serial/ser_no_file.h"
#include "serial/serial_text.h"
#include "station/station.h"
#include "station/station_view.h"

void ChangeButtonClick(Station& s) {
  const TempSerialAnswer answer = s.view.ShowTempSerial(s.view.LastSerNoCaption());
  if (answer.accepted) {
    // Text that is not a number is taken as 0, as the operator typed it.
    s.SerialToAssign = LeadingInteger(answer.text);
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
  s.view.SetWindowHeight(s.CompactHeight);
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
  s.view.SetWindowHeight(s.CompactHeight);
}
