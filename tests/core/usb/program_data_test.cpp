#include "usb/program_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/eeprom_limits.h"

namespace {

// The record image against the offsets of the driver's 32-bit layout.
TEST(ProgramDataTest, ImageMatchesTheOffsetTableByteForByte) {
  d2xx::FT_PROGRAM_DATA data;
  std::memset(&data, 0xA5, sizeof data);  // every field not set must come out 0
  FillProgramData(data, 0x0403, 0xDE50, "Kelpa", "DK0042");
  const auto image = ProgramDataImage(data);

  std::array<uint8_t, 160> expected{};
  auto u16 = [&](size_t at, uint16_t v) {
    expected[at] = v & 0xFF;
    expected[at + 1] = v >> 8;
  };
  auto u32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  u32(0x00, 0x00000000);
  u32(0x04, 0xFFFFFFFF);
  u32(0x08, 2);
  u16(0x0C, 0x0403);
  u16(0x0E, 0xDE50);
  u32(0x10, kTextPointerMarker);
  u32(0x14, kTextPointerMarker);
  u32(0x18, kTextPointerMarker);
  u32(0x1C, kTextPointerMarker);
  u16(0x20, 80);
  u16(0x22, 0);
  u16(0x24, 0);
  u16(0x26, 1);
  expected[0x28] = 0;
  expected[0x2C] = 0;
  expected[0x2D] = 0;
  u16(0x2E, 0x0110);
  expected[0x3C] = 1;
  expected[0x46] = 64;
  expected[0x48] = 0;
  expected[0x51] = 3;
  expected[0x52] = 2;
  expected[0x53] = 0;
  expected[0x54] = 1;
  expected[0x55] = 5;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(image[i], expected[i]);
  }
  EXPECT_STREQ(data.Manufacturer, "Vostrane");
  EXPECT_STREQ(data.ManufacturerId, "VT");
  EXPECT_STREQ(data.Description, "Kelpa");
  EXPECT_STREQ(data.SerialNumber, "DK0042");
}

TEST(ProgramDataTest, MissingTextShowsAsZeroPointer) {
  d2xx::FT_PROGRAM_DATA data;
  FillProgramData(data, 0x0403, 0xDE50, "Kelpa", nullptr);
  const auto image = ProgramDataImage(data);
  EXPECT_EQ(image[0x1C] | image[0x1D] | image[0x1E] | image[0x1F], 0);
}

TEST(EepromLimitsTest, TextsWithinAndBeyondTheLimits) {
  const EepromTextLimits small = EepromLimitsForAnyChip();
  struct Case {
    const char* manufacturer;
    const char* description;
    const char* serial;
    const char* problem;
  };
  const std::string s15(15, 'S'), s16(16, 'S'), d35(35, 'D'), d63(63, 'D'), d64(64, 'D'),
      m32(32, 'M');
  const Case cases[] = {
      {"Vostrane", "Kelpa", "DK0042", ""},
      {"Vostrane", "Kelpa", s15.c_str(), ""},
      {"Vostrane", "Kelpa", s16.c_str(),
       "EEPROM serial number has 16 characters, the chip holds at most 15"},
      {"Vostrane", d64.c_str(), "",
       "EEPROM description has 64 characters, the chip holds at most 63"},
      {m32.c_str(), "", "", "EEPROM manufacturer has 32 characters, the chip holds at most 31"},
      // 8 + 35 + 5 = 48 fits; one more does not.
      {"Vostrane", d35.c_str(), "12345", ""},
      {"Vostrane", d35.c_str(), "123456",
       "EEPROM manufacturer, description and serial number together has 49 characters, the chip "
       "holds at most 48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(EepromTextProblem(small, c.manufacturer, "VT", c.description, c.serial), c.problem);
  }
  // A 256-byte EEPROM holds more.
  EXPECT_EQ(EepromTextProblem(EepromLimitsFor(d2xx::FT_DEVICE_2232H), "Vostrane", "VT", d63.c_str(),
                              "12345"),
            "");
  EXPECT_EQ(EepromLimitsFor(d2xx::FT_DEVICE_BM).SharedTotal, 48);
  EXPECT_EQ(EepromLimitsFor(d2xx::FT_DEVICE_232R).SharedTotal, 48);
  EXPECT_EQ(EepromLimitsFor(99).SharedTotal, 48);
}

}  // namespace
