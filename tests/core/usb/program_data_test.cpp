/*
 * Checks the EEPROM record that FillProgramData prepares for the USB driver, and the limits on its
 * texts. The filled record is serialised field by field into a 160-byte image, which is compared
 * with a table of expected bytes at the driver's offsets. Pointers are replaced by a marker there,
 * so the texts themselves are checked on the record. The limit tests need no record: they pass
 * texts to EepromTextProblem, which answers with a message or an empty string.
 */
#include "usb/program_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/eeprom_limits.h"

namespace {

// The record as the 32-bit driver lays it out (160 bytes, little-endian),
// to check its fields against the driver's offset table.
constexpr int kProgramDataImageSize = 160;
// A text field holds a pointer, which has no meaning outside the process
// that filled the record: the image shows 0 for no text and this marker
// ("TEXT" in memory order) for a text.
constexpr uint32_t kTextPointerMarker = 0x54584554;

// Appends values at a growing position and pads as a 32-bit layout would. It keeps a reference, so
// the image must outlive it, and the fields written must fit into the 160 bytes, since the
// position is used as the index directly.
class ImageWriter {
 public:
  explicit ImageWriter(std::array<uint8_t, kProgramDataImageSize>& image) : image_(image) {}
  void U8(uint8_t v) { image_[at_++] = v; }
  // Aligned first, then low byte first: 0x0403 becomes 03 04.
  void U16(uint16_t v) {
    Align(2);
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    Align(4);
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>(v >> shift));
  }
  // Always four bytes, even where pointers have eight, so the fields that follow keep their 32-bit
  // offsets.
  void Text(const char* p) { U32(p ? kTextPointerMarker : 0); }
  void Align(size_t n) {
    while (at_ % n) U8(0);
  }

 private:
  std::array<uint8_t, kProgramDataImageSize>& image_;
  size_t at_ = 0;
};

// Field by field in declaration order with the 32-bit alignment rules, so
// the offsets come out as the driver expects whatever this build's pointer
// size is.
std::array<uint8_t, kProgramDataImageSize> ProgramDataImage(const d2xx::FT_PROGRAM_DATA& d) {
  std::array<uint8_t, kProgramDataImageSize> image{};
  ImageWriter w(image);
  w.U32(d.Signature1);
  w.U32(d.Signature2);
  w.U32(d.Version);
  w.U16(d.VendorId);
  w.U16(d.ProductId);
  w.Text(d.Manufacturer);
  w.Text(d.ManufacturerId);
  w.Text(d.Description);
  w.Text(d.SerialNumber);
  w.U16(d.MaxPower);
  w.U16(d.PnP);
  w.U16(d.SelfPowered);
  w.U16(d.RemoteWakeup);
  // The order of this list decides the offsets. The six bytes fill 0x28 to 0x2D, so USBVersion
  // lands on 0x2E without padding.
  for (uint8_t v :
       {d.Rev4, d.IsoIn, d.IsoOut, d.PullDownEnable, d.SerNumEnable, d.USBVersionEnable})
    w.U8(v);
  w.U16(d.USBVersion);
  for (uint8_t v : {d.Rev5, d.IsoInA, d.IsoInB, d.IsoOutA, d.IsoOutB, d.PullDownEnable5,
                    d.SerNumEnable5, d.USBVersionEnable5})
    w.U8(v);
  w.U16(d.USBVersion5);
  // Starts at 0x3A, which puts IFAIsFifo at 0x3C, EndPointSize at 0x46 and Cbus0 at 0x51. Swapping
  // or leaving out a name shifts what the table below compares.
  for (uint8_t v :
       {d.AIsHighCurrent, d.BIsHighCurrent, d.IFAIsFifo,    d.IFAIsFifoTar,    d.IFAIsFastSer,
        d.AIsVCP,         d.IFBIsFifo,      d.IFBIsFifoTar, d.IFBIsFastSer,    d.BIsVCP,
        d.UseExtOsc,      d.HighDriveIOs,   d.EndPointSize, d.PullDownEnableR, d.SerNumEnableR,
        d.InvertTXD,      d.InvertRXD,      d.InvertRTS,    d.InvertCTS,       d.InvertDTR,
        d.InvertDSR,      d.InvertDCD,      d.InvertRI,     d.Cbus0,           d.Cbus1,
        d.Cbus2,          d.Cbus3,          d.Cbus4,        d.RIsD2XX})
    w.U8(v);
  for (uint8_t v : d.Reserved) w.U8(v);
  // A record's size is a multiple of its strictest alignment, here 4.
  w.Align(4);
  return image;
}

// The record image against the offsets of the driver's 32-bit layout.
TEST(ProgramDataTest, ImageMatchesTheOffsetTableByteForByte) {
  d2xx::FT_PROGRAM_DATA data;
  std::memset(&data, 0xA5, sizeof data);  // every field not set must come out 0
  FillProgramData(data, 0x0403, 0xDE50, "Kelpa", "DK0042");
  const auto image = ProgramDataImage(data);

  // All zero at first, so an offset not mentioned below demands a zero byte too. The lines that
  // assign 0 change nothing and only spell out the field.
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
    // The index is shown in decimal: a mismatch at 0x51 reads 81.
    SCOPED_TRACE(i);
    EXPECT_EQ(image[i], expected[i]);
  }
  // The image shows only that a text is present, so the contents are compared here.
  EXPECT_STREQ(data.Manufacturer, "Vostrane");
  EXPECT_STREQ(data.ManufacturerId, "VT");
  EXPECT_STREQ(data.Description, "Kelpa");
  EXPECT_STREQ(data.SerialNumber, "DK0042");
}

TEST(ProgramDataTest, MissingTextShowsAsZeroPointer) {
  d2xx::FT_PROGRAM_DATA data;
  FillProgramData(data, 0x0403, 0xDE50, "Kelpa", nullptr);
  const auto image = ProgramDataImage(data);
  // The OR is 0 only if all four bytes of the serial number's pointer are.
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
  // The cases keep pointers into these strings, so the strings must live as long as the table.
  const std::string s15(15, 'S'), s16(16, 'S'), d35(35, 'D'), d63(63, 'D'), d64(64, 'D'),
      m32(32, 'M');
  // Single limits are checked before the shared one: 8 + 64 characters exceed 48 as well, yet the
  // message names the description. The manufacturer id does not count towards the total, or the
  // 48-character case would come to 50 with "VT" and fail.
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
  // A type that matches no known chip gets the small total, so an unknown chip is not given more
  // text than the small ones hold.
  EXPECT_EQ(EepromLimitsFor(99).SharedTotal, 48);
}

}  // namespace
