// A serial number the operator gives by hand ("Change Once", "Change All")
// must not repeat one already given unless the operator means it: a
// repaired board may get its old number back. What the serial number file
// holds about such a number, and the question it raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One record of the serial number file.
struct SerialFileRecord {
  int32_t Number = 0;
  std::string Date;
  std::string Text;  // the board's part number, or the marker line's text
};

// What the file holds about one number.
struct SerialNumberUse {
  int32_t LastNumber = 0;                      // the file's last number, as the stage reads it
  std::optional<SerialFileRecord> LastRecord;  // the file's last record
  std::optional<SerialFileRecord> Given;       // the latest board record with the number
  int TimesGiven = 0;                          // board records with the number
};

// Why giving number would repeat one, naming the board and the date it
// went to; empty when the file never gave it to a board and it lies past
// the file's last number.
std::string SerialRepeatReason(int32_t number, const SerialNumberUse& use);

// The caption of the question that follows the reason; its default answer
// is No.
constexpr const char* kSerialRepeatCaption = "Serial Number Used";
