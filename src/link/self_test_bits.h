// The failure bits the board's self test can report in CardSelfTest, in
// the order the failure report lists them. Bit 0 has no row: 1 means the
// self test passed, 0 that no result has come yet.
#pragma once

#include <array>
#include <cstdint>

struct SelfTestBit {
  int32_t Mask;
  const char* ReportText;  // the failure report's line, as the operator reads it
  const char* ShortName;   // what the simulated board's panel calls the fault
};

constexpr int32_t kSelfTestPassed = 1;

constexpr std::array<SelfTestBit, 9> kSelfTestBits = {{
    {0x002, "  - Memory fail", "Memory"},
    {0x004, "  - Leds & switches fail", "Leds & switches"},
    {0x008, "  - MDB interface fail", "MDB"},
    {0x010, "  - ccTalk interface fail", "ccTalk"},
    {0x020, "  - RS232 interface fail", "RS232"},
    {0x040, "  - ?????", "Bit 6"},
    {0x080, "  - e2prom fail", "e2prom"},
    {0x100, "  - Power fail", "Power"},
    {0x200, "  - Program Checksum fail", "Checksum"},
}};
