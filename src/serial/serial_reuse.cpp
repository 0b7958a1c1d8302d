/*
 * Words the reason a hand-given serial number counts as a repeat: a board record with that number
 * decides first, then the comparison with the file's last number, and an empty result means there
 * is nothing to ask.
 */
#include "serial/serial_reuse.h"

#include "serial/ser_no_file.h"
#include "serial/serial_text.h"

namespace {
// "a DN-2010 board on 14/12/26", or the marker's own words.
std::string Describe(const SerialFileRecord& r) {
  const std::string date = r.Date.empty() ? "" : " on " + r.Date;
  if (r.Text == kNewSequenceText) return "the marker \"" + r.Text + "\"" + date;
  if (r.Text.empty()) return "a board" + date;
  return "a " + r.Text + " board" + date;
}
}  // namespace

std::string SerialRepeatReason(int32_t number, const SerialNumberUse& use) {
  const std::string shown = FormatSerial(number);
  if (use.Given) {
    std::string reason =
        "Serial number " + shown + " has already been given, to " + Describe(*use.Given);
    if (use.TimesGiven > 1) {
      reason += " (the latest of " + std::to_string(use.TimesGiven) + " boards with it)";
    }
    return reason + ".";
  }
  // The last number itself counts as used: with LastNumber 120 and no board record, 120 gets a
  // reason and 121 none.
  if (number > use.LastNumber) return {};
  std::string last = FormatSerial(use.LastNumber);
  // LastRecord may be absent or differ from LastNumber; its details are added only when they
  // agree.
  if (use.LastRecord && use.LastRecord->Number == use.LastNumber) {
    last += ", " + Describe(*use.LastRecord);
  }
  return "Serial number " + shown + " is not past the last number on file (" + last +
         "): boards numbered since may hold it.";
}
