// Everything the board has reported, with the values that mean "not
// reported yet", and the link-test counters.
#pragma once

#include <cstdint>

struct BoardReports {
  int32_t ApplicationId = 0;
  int32_t CodeVersion = 0;         // 0: not reported
  int32_t CardSelfTest = 0;        // 0: not reported, 1: passed, else failure bits
  int32_t CardSerialNumber = -13;  // -13: not reported, -1: the card holds none
  int32_t AcceptorCount = 0;
  int32_t DispenserCount = 0;
  int32_t MeterStatus = 0;  // 1: no meter reported yet
  int32_t Checksum = 0;     // -2 marks a Lite unit
  int32_t Switches = 0;     // bit 0 switch 1, bit 1 switch 2
  uint8_t ReplySeen = 0;
  int32_t LinkCheckSent = 0;
  int32_t LinkCheckExpected = 0;
  int32_t LinkCheckErrors = 0;
};

// Values a stage compares against.
constexpr int32_t kSerialNotReported = -13;
constexpr int32_t kNoSerialInCard = -1;
constexpr int32_t kLiteChecksum = -2;
// The ccTalk check sets MeterStatus to this; the meter check then waits
// for the board to report another value.
constexpr int32_t kNoMeterYet = 1;
