/*
 * Checks the translation between the D2XX interface and libftdi without any USB traffic: result
 * codes, chip types, line settings, EEPROM contents and received data. The EEPROM part runs in two
 * stages: EepromPlanFor turns an FT_PROGRAM_DATA record into a plan of texts and named values, and
 * BuildEepromImage has libftdi make the bytes from that plan. The plan tests look values up by
 * name, while the image tests read the finished bytes at their offsets. Both start from the same
 * StationRecord and change only the fields under test.
 */
#include "platform/linux/libftdi_mapping.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstring>
#include <string>

#include "platform/linux/libftdi_eeprom.h"

using namespace d2xx;
using libftdi_map::FtdiCall;

namespace {

// ---- result codes ----

struct StatusCase {
  FtdiCall call;
  // The value libftdi or libusb returned. Zero and positive values are successes, and a negative
  // one can be read only together with the call that gave it.
  int code;
  FT_STATUS expected;
};

TEST(LibftdiStatusTest, SameCodeMeansWhatItsCallSays) {
  const StatusCase cases[] = {
      {FtdiCall::Reset, 0, FT_OK},
      {FtdiCall::Read, 37, FT_OK},         // a count
      {FtdiCall::EepromBuild, 12, FT_OK},  // free bytes left
      // -1 in four calls, four meanings
      {FtdiCall::SetBaudRate, -1, FT_INVALID_BAUD_RATE},
      {FtdiCall::SetLatency, -1, FT_INVALID_PARAMETER},
      {FtdiCall::Reset, -1, FT_IO_ERROR},
      {FtdiCall::ReadEeprom, -1, FT_EEPROM_READ_FAILED},
      {FtdiCall::EepromBuild, -1, FT_INVALID_PARAMETER},
      {FtdiCall::WriteEeprom, -1, FT_EEPROM_WRITE_FAILED},
      // "device unavailable" sits at different numbers
      {FtdiCall::Reset, -2, FT_INVALID_HANDLE},
      {FtdiCall::SetBaudRate, -3, FT_INVALID_HANDLE},
      {FtdiCall::SetLatency, -3, FT_INVALID_HANDLE},
      {FtdiCall::Read, -666, FT_INVALID_HANDLE},
      {FtdiCall::Write, -666, FT_INVALID_HANDLE},
      // opening
      {FtdiCall::Open, -4, FT_DEVICE_NOT_OPENED},
      {FtdiCall::Open, -5, FT_DEVICE_NOT_OPENED},
      {FtdiCall::Open, -8, FT_DEVICE_NOT_OPENED},
      {FtdiCall::Open, -6, FT_IO_ERROR},
      {FtdiCall::Init, -3, FT_OTHER_ERROR},
      {FtdiCall::Init, -1, FT_INSUFFICIENT_RESOURCES},
      // reads and writes pass libusb's own codes through
      {FtdiCall::Read, LIBUSB_ERROR_NO_DEVICE, FT_IO_ERROR},
      {FtdiCall::Read, LIBUSB_ERROR_TIMEOUT, FT_IO_ERROR},
      {FtdiCall::Write, -1, FT_IO_ERROR},
      {FtdiCall::EepromBuild, -6, FT_EEPROM_NOT_PRESENT},
      {FtdiCall::EepromInitDefaults, -3, FT_DEVICE_NOT_OPENED},
      // a code the call does not document
      {FtdiCall::Reset, -9, FT_OTHER_ERROR},
      {FtdiCall::SetEepromValue, -1, FT_OTHER_ERROR},
  };
  for (const StatusCase& c : cases) {
    // All rows fail at the same source line, so the message has to name the call and code that
    // went wrong.
    EXPECT_EQ(libftdi_map::StatusFor(c.call, c.code), c.expected)
        << "call " << static_cast<int>(c.call) << " code " << c.code;
  }
}

// ---- chip types ----

TEST(LibftdiChipTypeTest, DescriptorReleaseGivesTheDriversDeviceType) {
  struct Case {
    uint16_t bcdDevice;
    // The descriptor's index of the serial number string; 0 means that the chip has none.
    uint8_t serialIndex;
    int chip;
    FT_DEVICE device;
  };
  const Case cases[] = {
      {0x0400, 3, TYPE_BM, FT_DEVICE_BM},
      // The older chip without a serial number reports release 0x200.
      {0x0200, 0, TYPE_BM, FT_DEVICE_BM},
      {0x0200, 3, TYPE_AM, FT_DEVICE_AM},
      {0x0500, 3, TYPE_2232C, FT_DEVICE_2232C},
      {0x0600, 3, TYPE_R, FT_DEVICE_232R},
      {0x0600, 0, TYPE_R, FT_DEVICE_232R},
      {0x0700, 3, TYPE_2232H, FT_DEVICE_2232H},
      {0x0800, 3, TYPE_4232H, FT_DEVICE_4232H},
      {0x0900, 3, TYPE_232H, FT_DEVICE_232H},
      {0x1000, 3, TYPE_230X, FT_DEVICE_UNKNOWN},
      {0x0A00, 3, libftdi_map::kUnknownChip, FT_DEVICE_UNKNOWN},
  };
  for (const Case& c : cases) {
    // The lookup goes in two steps, descriptor to libftdi's type and that type to the driver's.
    // Release 0x0200 needs the serial index to tell TYPE_BM (0) from TYPE_AM (3), while 0x0600 is
    // TYPE_R with either. TYPE_230X is known to libftdi but has no driver type in this table, so
    // only its second step ends in unknown.
    const int chip = libftdi_map::ChipTypeFromDescriptor(c.bcdDevice, c.serialIndex);
    EXPECT_EQ(chip, c.chip) << std::hex << c.bcdDevice;
    EXPECT_EQ(libftdi_map::DeviceTypeFor(chip), c.device) << std::hex << c.bcdDevice;
  }
}

// ---- line settings and flow control ----

TEST(LibftdiLineTest, DriverCodesBecomeLibftdiSettings) {
  auto line = libftdi_map::LineSettingsFor(8, 0, 0);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->bits, BITS_8);
  EXPECT_EQ(line->stopBits, STOP_BIT_1);
  EXPECT_EQ(line->parity, NONE);

  // The second and third arguments are codes, not counts: stop code 0 means one stop bit and 2
  // means two, and parity code 4 is SPACE.
  line = libftdi_map::LineSettingsFor(7, 2, 4);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->bits, BITS_7);
  EXPECT_EQ(line->stopBits, STOP_BIT_2);
  EXPECT_EQ(line->parity, SPACE);

  // Each of these calls has one bad value beside two good ones, so every argument is checked by
  // itself. A bad value gives an empty result, not a default setting.
  EXPECT_FALSE(libftdi_map::LineSettingsFor(9, 0, 0));
  EXPECT_FALSE(libftdi_map::LineSettingsFor(8, 3, 0));
  EXPECT_FALSE(libftdi_map::LineSettingsFor(8, 0, 5));
}

TEST(LibftdiLineTest, FlowControlModes) {
  EXPECT_EQ(libftdi_map::FlowControlFor(0x0000)->mode, SIO_DISABLE_FLOW_CTRL);
  EXPECT_EQ(libftdi_map::FlowControlFor(0x0100)->mode, SIO_RTS_CTS_HS);
  EXPECT_EQ(libftdi_map::FlowControlFor(0x0200)->mode, SIO_DTR_DSR_HS);
  EXPECT_FALSE(libftdi_map::FlowControlFor(0x0200)->xonXoff);
  // Software flow control is reported by its own flag beside the mode.
  EXPECT_TRUE(libftdi_map::FlowControlFor(0x0400)->xonXoff);
  // 0x0300 is 0x0100 and 0x0200 together. The modes are exclusive, so a combination is refused and
  // not reduced to one of them.
  EXPECT_FALSE(libftdi_map::FlowControlFor(0x0300));
}

// ---- the EEPROM record ----

// The record the station programs into every board.
FT_PROGRAM_DATA StationRecord() {
  // The record holds plain pointers and is returned by value, so the texts must outlive this
  // function. Static arrays do that, and they are writable because the fields are char pointers.
  static char manufacturer[] = "Vostrane";
  static char manufacturerId[] = "VT";
  static char description[] = "Kelpa";
  static char serial[] = "KP123456";
  FT_PROGRAM_DATA data{};
  // This pair of signatures marks a valid record; RefusesABadRecord changes the second one and
  // gets FT_INVALID_PARAMETER.
  data.Signature1 = 0x00000000;
  data.Signature2 = 0xFFFFFFFF;
  // The version says which chip sections the record fills. The CBUS fields below count only from
  // version 2 on; with version 1 the plan for a TYPE_R chip leaves them out.
  data.Version = 2;
  data.VendorId = 0x0403;
  data.ProductId = 0xDE50;
  data.Manufacturer = manufacturer;
  data.ManufacturerId = manufacturerId;
  data.Description = description;
  data.SerialNumber = serial;
  data.MaxPower = 80;
  data.RemoteWakeup = 1;
  // USBVersionEnable stays 0, so for the older chip this number is planned but switched off.
  data.USBVersion = 0x0110;
  // Shows up only in the dual chip's plan, where channel A becomes a FIFO and channel B, left at
  // 0, a UART.
  data.IFAIsFifo = 1;
  data.EndPointSize = 64;
  data.Cbus0 = 3;
  data.Cbus1 = 2;
  data.Cbus2 = 0;
  data.Cbus3 = 1;
  data.Cbus4 = 5;
  return data;
}

// Gives an empty result for a name the plan does not hold, which the tests keep apart from a
// planned 0. Should a name appear twice, the last entry counts.
std::optional<int> ValueOf(const libftdi_map::EepromPlan& plan, ftdi_eeprom_value name) {
  std::optional<int> found;
  for (const auto& value : plan.values) {
    if (value.name == name) found = value.value;
  }
  return found;
}

TEST(LibftdiEepromPlanTest, UsbPoweredChipGetsCommonAndItsOwnFields) {
  libftdi_map::EepromPlan plan;
  ASSERT_EQ(libftdi_map::EepromPlanFor(StationRecord(), TYPE_R, libftdi_map::kUnknownChip, &plan),
            FT_OK);
  EXPECT_EQ(plan.manufacturer, "Vostrane");
  EXPECT_EQ(plan.product, "Kelpa");
  EXPECT_EQ(plan.serial, "KP123456");
  EXPECT_EQ(ValueOf(plan, VENDOR_ID), 0x0403);
  EXPECT_EQ(ValueOf(plan, PRODUCT_ID), 0xDE50);
  EXPECT_EQ(ValueOf(plan, MAX_POWER), 80);
  EXPECT_EQ(ValueOf(plan, SELF_POWERED), 0);
  EXPECT_EQ(ValueOf(plan, REMOTE_WAKEUP), 1);
  // The record's plug and play field is 0 and libftdi's setting has the opposite sense, so 0
  // becomes 1.
  EXPECT_EQ(ValueOf(plan, IS_NOT_PNP), 1);
  EXPECT_EQ(ValueOf(plan, USE_SERIAL), 0);
  // The expected functions follow the record's Cbus0 to Cbus4, which are 3, 2, 0, 1 and 5.
  EXPECT_EQ(ValueOf(plan, CBUS_FUNCTION_0), CBUS_TXLED);
  EXPECT_EQ(ValueOf(plan, CBUS_FUNCTION_1), CBUS_RXLED);
  EXPECT_EQ(ValueOf(plan, CBUS_FUNCTION_2), CBUS_TXDEN);
  EXPECT_EQ(ValueOf(plan, CBUS_FUNCTION_3), CBUS_PWREN);
  EXPECT_EQ(ValueOf(plan, CBUS_FUNCTION_4), CBUS_SLEEP);
  EXPECT_EQ(ValueOf(plan, CHANNEL_A_DRIVER), DRIVER_VCP);  // not the vendor's driver
  EXPECT_EQ(ValueOf(plan, INVERT), 0);
  // The older chip's and the dual chip's fields do not apply.
  EXPECT_FALSE(ValueOf(plan, USB_VERSION));
  EXPECT_FALSE(ValueOf(plan, CHANNEL_A_TYPE));
  EXPECT_FALSE(ValueOf(plan, CHIP_TYPE));
}

TEST(LibftdiEepromPlanTest, OlderChipGetsItsUsbVersionAndNoCbus) {
  FT_PROGRAM_DATA data = StationRecord();
  libftdi_map::EepromPlan plan;
  ASSERT_EQ(libftdi_map::EepromPlanFor(data, TYPE_BM, libftdi_map::kUnknownChip, &plan), FT_OK);
  EXPECT_EQ(ValueOf(plan, USB_VERSION), 0x0110);
  // The version number and the switch that makes it count are separate values: 0x0110 is planned
  // even while the switch is 0.
  EXPECT_EQ(ValueOf(plan, USE_USB_VERSION), 0);
  EXPECT_EQ(ValueOf(plan, USE_SERIAL), 0);
  EXPECT_FALSE(ValueOf(plan, CBUS_FUNCTION_0));
  EXPECT_FALSE(ValueOf(plan, CHANNEL_A_DRIVER));

  data.USBVersionEnable = 1;
  data.SerNumEnable = 1;
  data.IsoIn = 1;
  ASSERT_EQ(libftdi_map::EepromPlanFor(data, TYPE_BM, libftdi_map::kUnknownChip, &plan), FT_OK);
  EXPECT_EQ(ValueOf(plan, USE_USB_VERSION), 1);
  EXPECT_EQ(ValueOf(plan, USE_SERIAL), 1);
  EXPECT_EQ(ValueOf(plan, IN_IS_ISOCHRONOUS), 1);
}

TEST(LibftdiEepromPlanTest, ChipSectionsFollowTheRecordVersion) {
  FT_PROGRAM_DATA data = StationRecord();
  data.Version = 1;  // written before the USB-powered chip's fields existed
  libftdi_map::EepromPlan plan;
  ASSERT_EQ(libftdi_map::EepromPlanFor(data, TYPE_R, libftdi_map::kUnknownChip, &plan), FT_OK);
  EXPECT_FALSE(ValueOf(plan, CBUS_FUNCTION_0));
  // An older record version drops only the chip's own section; the common fields are still
  // planned.
  EXPECT_EQ(ValueOf(plan, PRODUCT_ID), 0xDE50);

  // Version 1 is enough for the dual chip's section, though not for the TYPE_R one. The third
  // argument is the attached EEPROM's type, which comes out as CHIP_TYPE.
  ASSERT_EQ(libftdi_map::EepromPlanFor(data, TYPE_2232C, 0x56, &plan), FT_OK);
  EXPECT_EQ(ValueOf(plan, CHANNEL_A_TYPE), CHANNEL_IS_FIFO);
  EXPECT_EQ(ValueOf(plan, CHANNEL_B_TYPE), CHANNEL_IS_UART);
  // The record's USBVersion is 0x0110, yet 0 is expected, because the dual chip takes its value
  // from a field StationRecord leaves at zero.
  EXPECT_EQ(ValueOf(plan, USB_VERSION), 0);  // the dual chip's own field
  EXPECT_EQ(ValueOf(plan, CHIP_TYPE), 0x56);

  // The plan still holds CHANNEL_A_TYPE from the call before, so its absence below proves that
  // EepromPlanFor starts from an empty plan. CHIP_TYPE does not depend on the record version.
  data.Version = 0;
  ASSERT_EQ(libftdi_map::EepromPlanFor(data, TYPE_2232C, 0x46, &plan), FT_OK);
  EXPECT_FALSE(ValueOf(plan, CHANNEL_A_TYPE));
  EXPECT_EQ(ValueOf(plan, CHIP_TYPE), 0x46);
}

TEST(LibftdiEepromPlanTest, RefusesABadRecord) {
  libftdi_map::EepromPlan plan;
  FT_PROGRAM_DATA data = StationRecord();
  data.Signature2 = 0;
  EXPECT_EQ(libftdi_map::EepromPlanFor(data, TYPE_R, libftdi_map::kUnknownChip, &plan),
            FT_INVALID_PARAMETER);
  // The record is made afresh so that MaxPower is its only fault. 501 is one above the 500 mA a
  // USB 2.0 device may ask for.
  data = StationRecord();
  data.MaxPower = 501;
  EXPECT_EQ(libftdi_map::EepromPlanFor(data, TYPE_R, libftdi_map::kUnknownChip, &plan),
            FT_INVALID_PARAMETER);
}

TEST(LibftdiEepromPlanTest, NullTextsStayUnset) {
  FT_PROGRAM_DATA data = StationRecord();
  data.Manufacturer = nullptr;
  data.SerialNumber = nullptr;
  libftdi_map::EepromPlan plan;
  ASSERT_EQ(libftdi_map::EepromPlanFor(data, TYPE_R, libftdi_map::kUnknownChip, &plan), FT_OK);
  // A null text leaves the optional empty, which differs from planning an empty string, and does
  // not affect the other texts.
  EXPECT_FALSE(plan.manufacturer);
  EXPECT_FALSE(plan.serial);
  EXPECT_EQ(plan.product, "Kelpa");
}

TEST(LibftdiEepromPlanTest, AttachedEepromTypeIsKeptWhereTheChipRecordsIt) {
  uint8_t image[256];
  std::memset(image, 0xFF, sizeof image);  // blank
  // A blank EEPROM names no type, so the default 0x46 is given.
  EXPECT_EQ(libftdi_map::AttachedEepromChip(TYPE_2232H, image, sizeof image), 0x46);
  image[0x18] = 0x66;
  EXPECT_EQ(libftdi_map::AttachedEepromChip(TYPE_2232H, image, sizeof image), 0x66);
  // Each chip keeps the type at its own offset. The byte at 0x18 still says 0x66 here, so the
  // answer 0x56 shows that TYPE_2232C reads 0x14 instead.
  image[0x14] = 0x56;
  EXPECT_EQ(libftdi_map::AttachedEepromChip(TYPE_2232C, image, sizeof image), 0x56);
  image[0x1E] = 0x12;  // not an EEPROM type
  EXPECT_EQ(libftdi_map::AttachedEepromChip(TYPE_232H, image, sizeof image), 0x46);
  // These two chips have no such byte, so the answer is unknown and not the default 0x46.
  EXPECT_EQ(libftdi_map::AttachedEepromChip(TYPE_R, image, sizeof image),
            libftdi_map::kUnknownChip);
  EXPECT_EQ(libftdi_map::AttachedEepromChip(TYPE_BM, image, sizeof image),
            libftdi_map::kUnknownChip);
}

// ---- the image libftdi builds from the plan ----

// A libftdi context that believes a chip of the given type is open, so
// the EEPROM image can be built without USB traffic.
class EepromImage : public ::testing::Test {
 protected:
  // The context is made by the member initialiser before this runs; a null one stops the test body
  // here.
  void SetUp() override { ASSERT_NE(ftdi_, nullptr); }
  void TearDown() override {
    // TearDown runs even when SetUp failed, hence the null check. usb_dev must be cleared first,
    // because ftdi_free closes a device that is still set and would hand libusb the address of an
    // int.
    if (ftdi_ != nullptr) {
      ftdi_->usb_dev = nullptr;
      ftdi_free(ftdi_);
    }
  }

  FT_STATUS Build(const FT_PROGRAM_DATA& data, ftdi_chip_type type) {
    ftdi_->type = type;
    // The address serves only as a non-null mark of an open device. Nothing may use it as a real
    // handle, so a test must not make a call that talks to USB.
    ftdi_->usb_dev = reinterpret_cast<libusb_device_handle*>(&fakeDevice_);
    libftdi_map::EepromPlan plan;
    const FT_STATUS status =
        libftdi_map::EepromPlanFor(data, type, libftdi_map::kUnknownChip, &plan);
    if (status != FT_OK) return status;
    const FT_STATUS built = BuildEepromImage(ftdi_, plan);
    // The bytes are copied whatever the build returned, so a test has to check the status before
    // it looks at image_. If the plan was refused, image_ stays all zero.
    ftdi_get_eeprom_buf(ftdi_, image_, sizeof image_);
    return built;
  }

  // A string descriptor of the image: its offset byte names where it lies.
  std::string StringAt(int offsetByte) const {
    // The offset byte carries a flag in its top bit, which is masked off. The descriptor there
    // starts with its own length and a type byte, then two bytes per character, low byte first.
    // "Kelpa" has length 2 + 5 * 2 = 12, so i takes 2, 4, 6, 8 and 10. Keeping only the low bytes
    // is enough for ASCII texts.
    const int at = image_[offsetByte] & 0x7F;
    const int length = image_[at];
    std::string text;
    for (int i = 2; i < length; i += 2) text += static_cast<char>(image_[at + i]);
    return text;
  }

  ftdi_context* ftdi_ = ftdi_new();
  int fakeDevice_ = 0;
  unsigned char image_[256] = {};
};

TEST_F(EepromImage, UsbPoweredChipImageCarriesTheStationsIdentity) {
  ASSERT_EQ(Build(StationRecord(), TYPE_R), FT_OK);
  EXPECT_EQ(image_[0x02] | image_[0x03] << 8, 0x0403);
  // Words are stored low byte first: 0x50 at 0x04 and 0xDE at 0x05 give 0xDE50.
  EXPECT_EQ(image_[0x04] | image_[0x05] << 8, 0xDE50);
  EXPECT_EQ(image_[0x08], 0x80 | 0x20);  // bus powered, remote wakeup
  EXPECT_EQ(image_[0x09], 80 / 2);       // in units of 2 mA
  EXPECT_EQ(image_[0x0A] & 0x08, 0);     // serial number not reported
  EXPECT_EQ(image_[0x00] & 0x08, 0);     // serial-port driver, not the vendor's
  // Two CBUS functions share a byte, the even one in the low half: 3 | 2 << 4 is 0x23, and in the
  // next byte 0 | 1 << 4 is 0x10.
  EXPECT_EQ(image_[0x14], 0x23);         // CBUS0 TXLED, CBUS1 RXLED
  EXPECT_EQ(image_[0x15], 0x10);         // CBUS2 TXDEN, CBUS3 PWREN
  EXPECT_EQ(image_[0x16], 0x05);         // CBUS4 SLEEP
  EXPECT_EQ(StringAt(0x0E), "Vostrane");
  EXPECT_EQ(StringAt(0x10), "Kelpa");
  // libftdi's own reading of the image agrees, checksum included.
  EXPECT_EQ(ftdi_eeprom_decode(ftdi_, 0), 0);
}

TEST_F(EepromImage, OlderChipImageCarriesItsUsbVersion) {
  FT_PROGRAM_DATA data = StationRecord();
  // StationRecord leaves both switches off; they must be on for the bits 0x10 and 0x08 to appear
  // at offset 0x0A.
  data.USBVersionEnable = 1;
  data.SerNumEnable = 1;
  ASSERT_EQ(Build(data, TYPE_BM), FT_OK);
  EXPECT_EQ(image_[0x04] | image_[0x05] << 8, 0xDE50);
  EXPECT_EQ(image_[0x0C] | image_[0x0D] << 8, 0x0110);
  EXPECT_EQ(image_[0x0A] & 0x10, 0x10);  // USB version used
  EXPECT_EQ(image_[0x0A] & 0x08, 0x08);  // serial number reported
  EXPECT_EQ(StringAt(0x12), "KP123456");
  EXPECT_EQ(ftdi_eeprom_decode(ftdi_, 0), 0);
}

TEST_F(EepromImage, TextsTooLongForTheEepromAreRefused) {
  // These 48 characters need 2 + 48 * 2 = 98 bytes as a descriptor, in space shared with the
  // manufacturer and serial texts. The build must fail and not cut the text short.
  static char longText[] = "A description far too long for the little EEPROM";
  FT_PROGRAM_DATA data = StationRecord();
  data.Description = longText;
  EXPECT_EQ(Build(data, TYPE_R), FT_INVALID_PARAMETER);
}

}  // namespace

// Every packet of a bulk read starts with two status bytes; a read of
// several packets carries data after each pair, the last packet may be
// short, and status bytes alone carry nothing.
TEST(LibftdiSerialDataTest, StatusBytesOfEveryPacketAreDropped) {
  std::vector<uint8_t> transfer;
  std::vector<uint8_t> expected;
  for (int packet = 0; packet < 3; ++packet) {
    transfer.push_back(0x31);
    transfer.push_back(0x60);
    // A full packet of 64 bytes holds 2 status bytes and 62 of data, so the transfer is 64 + 64 +
    // 7 = 135 bytes and 129 of them are data.
    const int data = packet < 2 ? 62 : 5;  // two full packets, one short one
    for (int i = 0; i < data; ++i) {
      // The values run from 0 to 204 without a repeat, so a lost, doubled or misplaced byte shows
      // up in the comparison.
      transfer.push_back(static_cast<uint8_t>(packet * 100 + i));
      expected.push_back(static_cast<uint8_t>(packet * 100 + i));
    }
  }
  std::deque<uint8_t> out = {0xAA};  // what was already queued stays first
  libftdi_map::AppendSerialData(transfer.data(), static_cast<int>(transfer.size()), 64, &out);
  expected.insert(expected.begin(), 0xAA);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);

  struct Case {
    int length, packetSize;
    size_t appended;
  };
  // Only the lengths matter here. 66 bytes are a full packet and a bare status pair, giving 62; 67
  // add one data byte; 16 in packets of 8 give 2 * 6 = 12. Packets of 2 have room for status
  // alone, so nothing is appended.
  for (const Case& c : {Case{2, 64, 0}, Case{0, 64, 0}, Case{66, 64, 62}, Case{64 + 2, 64, 62},
                        Case{64 + 3, 64, 63}, Case{16, 8, 12}, Case{10, 2, 0}}) {
    std::deque<uint8_t> queue;
    libftdi_map::AppendSerialData(transfer.data(), c.length, c.packetSize, &queue);
    EXPECT_EQ(queue.size(), c.appended) << c.length << "/" << c.packetSize;
  }
}
