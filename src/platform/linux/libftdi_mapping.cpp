/*
 * Translates between the driver's numbers and libftdi's through fixed tables and switches, with no
 * USB traffic and no state kept between calls. A chip type found by ChipTypeFromDescriptor can be
 * passed to DeviceTypeFor, AttachedEepromChip and EepromPlanFor, and AttachedEepromChip's answer
 * is a further input to EepromPlanFor. Input without a translation is reported through the result:
 * an empty optional, kUnknownChip, FT_DEVICE_UNKNOWN or an error status. StatusFor stands apart
 * and turns the result of a libftdi call into a driver status.
 */
#include "platform/linux/libftdi_mapping.h"

#include <algorithm>

using namespace d2xx;

namespace libftdi_map {
namespace {

// One row of the table StatusFor searches. Both call and code form the key: -1 is FT_IO_ERROR for
// Reset but FT_INVALID_BAUD_RATE for SetBaudRate.
struct CodeStatus {
  FtdiCall call;
  int code;
  FT_STATUS status;
};

// libftdi's documented result codes, call by call.
constexpr CodeStatus kCodes[] = {
    {FtdiCall::Init, -1, FT_INSUFFICIENT_RESOURCES},  // no read buffer
    {FtdiCall::Init, -2, FT_INSUFFICIENT_RESOURCES},  // no EEPROM structure
    {FtdiCall::Init, -3, FT_OTHER_ERROR},             // libusb_init failed

    {FtdiCall::Open, -3, FT_DEVICE_NOT_OPENED},   // configuration refused
    {FtdiCall::Open, -4, FT_DEVICE_NOT_OPENED},   // libusb_open failed
    {FtdiCall::Open, -5, FT_DEVICE_NOT_OPENED},   // interface claimed elsewhere
    {FtdiCall::Open, -6, FT_IO_ERROR},            // chip reset failed
    {FtdiCall::Open, -7, FT_IO_ERROR},            // initial baud rate failed
    {FtdiCall::Open, -8, FT_DEVICE_NOT_OPENED},   // permissions
    {FtdiCall::Open, -9, FT_IO_ERROR},            // device descriptor
    {FtdiCall::Open, -10, FT_IO_ERROR},           // configuration descriptor
    {FtdiCall::Open, -11, FT_DEVICE_NOT_OPENED},  // kernel driver not detached
    {FtdiCall::Open, -12, FT_IO_ERROR},           // configuration query

    {FtdiCall::Close, -1, FT_IO_ERROR},  // interface release failed
    {FtdiCall::Close, -3, FT_INVALID_HANDLE},

    {FtdiCall::Reset, -1, FT_IO_ERROR},
    {FtdiCall::Reset, -2, FT_INVALID_HANDLE},

    {FtdiCall::SetBaudRate, -1, FT_INVALID_BAUD_RATE},
    {FtdiCall::SetBaudRate, -2, FT_IO_ERROR},
    {FtdiCall::SetBaudRate, -3, FT_INVALID_HANDLE},

    {FtdiCall::SetLineProperty, -1, FT_IO_ERROR},
    {FtdiCall::SetLineProperty, -2, FT_INVALID_HANDLE},
    {FtdiCall::SetFlowControl, -1, FT_IO_ERROR},
    {FtdiCall::SetFlowControl, -2, FT_INVALID_HANDLE},
    {FtdiCall::SetEventChar, -1, FT_IO_ERROR},
    {FtdiCall::SetEventChar, -2, FT_INVALID_HANDLE},
    {FtdiCall::SetErrorChar, -1, FT_IO_ERROR},
    {FtdiCall::SetErrorChar, -2, FT_INVALID_HANDLE},
    {FtdiCall::Purge, -1, FT_IO_ERROR},
    {FtdiCall::Purge, -2, FT_INVALID_HANDLE},
    {FtdiCall::PollModemStatus, -1, FT_IO_ERROR},
    {FtdiCall::PollModemStatus, -2, FT_INVALID_HANDLE},

    {FtdiCall::SetLatency, -1, FT_INVALID_PARAMETER},  // 0 ms
    {FtdiCall::SetLatency, -2, FT_IO_ERROR},
    {FtdiCall::SetLatency, -3, FT_INVALID_HANDLE},

    // Otherwise a libusb error code: an I/O error (see the default below).
    {FtdiCall::Read, -666, FT_INVALID_HANDLE},
    {FtdiCall::Write, -666, FT_INVALID_HANDLE},

    {FtdiCall::ReadEeprom, -1, FT_EEPROM_READ_FAILED},
    {FtdiCall::ReadEeprom, -2, FT_INVALID_HANDLE},

    {FtdiCall::EepromInitDefaults, -3, FT_DEVICE_NOT_OPENED},

    {FtdiCall::EepromBuild, -1, FT_INVALID_PARAMETER},   // strings too long
    {FtdiCall::EepromBuild, -6, FT_EEPROM_NOT_PRESENT},  // EEPROM type unknown

    // The preparation (chip reset, status poll, latency) or the writing
    // itself failed; -3 is an image not built for this unit.
    {FtdiCall::WriteEeprom, -1, FT_EEPROM_WRITE_FAILED},
    {FtdiCall::WriteEeprom, -2, FT_EEPROM_WRITE_FAILED},
    {FtdiCall::WriteEeprom, -3, FT_OTHER_ERROR},
};

// The flags are tested in order and the first one set wins, so a record with both fifo and
// fastSerial set gives CHANNEL_IS_FIFO. With none set the channel is a plain UART.
int ChannelType(UCHAR fifo, UCHAR fifoTarget, UCHAR fastSerial) {
  if (fifo) return CHANNEL_IS_FIFO;
  if (fifoTarget) return CHANNEL_IS_CPU;
  if (fastSerial) return CHANNEL_IS_OPTO;
  return CHANNEL_IS_UART;
}

// Record flags may hold any nonzero byte for true; libftdi is given exactly 0 or 1, so 0xFF
// becomes 1.
int Flag(unsigned value) { return value != 0 ? 1 : 0; }

}  // namespace

// Success is decided before the table is searched, so a byte count such as 64 never meets the
// error rows. A failure without a row still gets an error: SetEepromValue has no rows at all, so
// each of its failures ends as FT_OTHER_ERROR.
FT_STATUS StatusFor(FtdiCall call, int code) {
  if (code >= 0) return FT_OK;
  for (const CodeStatus& entry : kCodes) {
    if (entry.call == call && entry.code == code) return entry.status;
  }
  // Reads and writes hand on libusb's own negative codes, too many to list. A read result of -7
  // has no row and becomes FT_IO_ERROR here, while an unlisted code from another call falls
  // through to FT_OTHER_ERROR.
  if (call == FtdiCall::Read || call == FtdiCall::Write) return FT_IO_ERROR;
  return FT_OTHER_ERROR;
}

void AppendSerialData(const uint8_t* transfer, int length, int packetSize,
                      std::deque<uint8_t>* out) {
  // A packet this small has no room for data after its status bytes, and a size of 0 would keep
  // the loop below from ever advancing.
  if (packetSize <= 2) return;
  // With 70 bytes and 64-byte packets, the first pass appends bytes 2 to 63 and the second bytes
  // 66 to 69, 66 data bytes in all. A length of 0 or less appends nothing.
  for (int start = 0; start < length; start += packetSize) {
    const int end = std::min(length, start + packetSize);
    // The last packet may be cut short. With one byte left, start + 2 would lie beyond end and the
    // range would run backwards, so anything up to two bytes is skipped.
    if (end - start > 2) out->insert(out->end(), transfer + start + 2, transfer + end);
  }
}

int ChipTypeFromDescriptor(uint16_t bcdDevice, uint8_t serialStringIndex) {
  switch (bcdDevice) {
    case 0x0200:  // the older chip reports 0x200 when it has no serial number
      return serialStringIndex == 0 ? TYPE_BM : TYPE_AM;
    case 0x0400:
      return TYPE_BM;
    case 0x0500:
      return TYPE_2232C;
    case 0x0600:
      return TYPE_R;
    case 0x0700:
      return TYPE_2232H;
    case 0x0800:
      return TYPE_4232H;
    case 0x0900:
      return TYPE_232H;
    case 0x1000:
      return TYPE_230X;
    // kUnknownChip is negative and matches no case in the switches below, so they treat such a
    // unit by their default branch.
    default:
      return kUnknownChip;
  }
}

FT_DEVICE DeviceTypeFor(int ftdiChipType) {
  switch (ftdiChipType) {
    case TYPE_AM:
      return FT_DEVICE_AM;
    case TYPE_BM:
      return FT_DEVICE_BM;
    case TYPE_2232C:
      return FT_DEVICE_2232C;
    case TYPE_R:
      return FT_DEVICE_232R;
    case TYPE_2232H:
      return FT_DEVICE_2232H;
    case TYPE_4232H:
      return FT_DEVICE_4232H;
    case TYPE_232H:
      return FT_DEVICE_232H;
    default:
      return FT_DEVICE_UNKNOWN;  // includes the X series, not numbered here
  }
}

std::optional<LineSettings> LineSettingsFor(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  // Each switch below either fills its field or leaves with nothing, so a caller never sees a
  // partly translated setting.
  LineSettings settings{};
  switch (wordLength) {
    case 7:
      settings.bits = BITS_7;
      break;
    case 8:
      settings.bits = BITS_8;
      break;
    default:
      return std::nullopt;
  }
  switch (stopBits) {
    case 0:
      settings.stopBits = STOP_BIT_1;
      break;
    // The value 1 means one and a half stop bits, not one; a single stop bit is 0.
    case 1:
      settings.stopBits = STOP_BIT_15;
      break;
    case 2:
      settings.stopBits = STOP_BIT_2;
      break;
    default:
      return std::nullopt;
  }
  switch (parity) {
    case 0:
      settings.parity = NONE;
      break;
    case 1:
      settings.parity = ODD;
      break;
    case 2:
      settings.parity = EVEN;
      break;
    case 3:
      settings.parity = MARK;
      break;
    case 4:
      settings.parity = SPACE;
      break;
    default:
      return std::nullopt;
  }
  return settings;
}

// The value is compared whole, not bit by bit, so a combination such as 0x0300 is refused rather
// than reduced to one of its modes.
std::optional<FlowControl> FlowControlFor(uint16_t flow) {
  switch (flow) {
    case 0x0000:
      return FlowControl{false, SIO_DISABLE_FLOW_CTRL};
    case 0x0100:
      return FlowControl{false, SIO_RTS_CTS_HS};
    case 0x0200:
      return FlowControl{false, SIO_DTR_DSR_HS};
    case 0x0400:
      // The mode is only a filler here, since xonXoff selects the other libftdi call.
      return FlowControl{true, 0};
    default:
      return std::nullopt;
  }
}

// The position of the type byte depends on the chip, so the chip type is settled before the image
// is touched.
int AttachedEepromChip(int ftdiChipType, const uint8_t* image, size_t size) {
  size_t offset;
  switch (ftdiChipType) {
    case TYPE_2232C:
      offset = 0x14;
      break;
    case TYPE_2232H:
    case TYPE_4232H:
      offset = 0x18;
      break;
    case TYPE_232H:
      offset = 0x1E;
      break;
    default:
      return kUnknownChip;
  }
  // A missing image, or one too short to reach the byte, takes the same fallback as an
  // unrecognised value. For a TYPE_2232H the image needs at least 25 bytes; a blank one reading
  // 0xFF there also yields 0x46.
  if (image != nullptr && offset < size) {
    const uint8_t chip = image[offset];
    if (chip == 0x46 || chip == 0x56 || chip == 0x66) return chip;
  }
  return 0x46;
}

FT_STATUS EepromPlanFor(const FT_PROGRAM_DATA& data, int ftdiChipType, int attachedEepromChip,
                        EepromPlan* plan) {
  *plan = EepromPlan{};
  // The plan has already been emptied, so a refused record leaves no values of an earlier plan
  // behind. The signatures are checked before any string pointer of the record is followed.
  if (data.Signature1 != 0x00000000 || data.Signature2 != 0xFFFFFFFF) return FT_INVALID_PARAMETER;
  // 500 is still accepted; 501 is refused.
  if (data.MaxPower > 500) return FT_INVALID_PARAMETER;

  // A null text leaves the optional empty, which differs from an empty string: BuildEepromImage
  // passes the first as a null pointer and the second as a text of length zero.
  if (data.Manufacturer != nullptr) plan->manufacturer = data.Manufacturer;
  if (data.Description != nullptr) plan->product = data.Description;
  if (data.SerialNumber != nullptr) plan->serial = data.SerialNumber;
  // ManufacturerId only seeds serial numbers the vendor's driver invents;
  // libftdi keeps no such field.

  std::vector<EepromValue>& v = plan->values;
  v.push_back({VENDOR_ID, data.VendorId});
  v.push_back({PRODUCT_ID, data.ProductId});
  v.push_back({MAX_POWER, data.MaxPower});
  v.push_back({SELF_POWERED, Flag(data.SelfPowered)});
  v.push_back({REMOTE_WAKEUP, Flag(data.RemoteWakeup)});
  // The sense is reversed: the record says the unit is plug and play, libftdi's value says it is
  // not.
  v.push_back({IS_NOT_PNP, data.PnP == 0 ? 1 : 0});

  // The attached chip picks the section, and Version only tells whether the record carries it.
  switch (ftdiChipType) {
    case TYPE_BM:
      v.push_back({IN_IS_ISOCHRONOUS, Flag(data.IsoIn)});
      v.push_back({OUT_IS_ISOCHRONOUS, Flag(data.IsoOut)});
      v.push_back({SUSPEND_PULL_DOWNS, Flag(data.PullDownEnable)});
      v.push_back({USE_SERIAL, Flag(data.SerNumEnable)});
      v.push_back({USE_USB_VERSION, Flag(data.USBVersionEnable)});
      v.push_back({USB_VERSION, data.USBVersion});
      break;
    case TYPE_2232C:
      // A record too old for this section is no error: the common values stay in the plan, and the
      // EEPROM type is still added after the switch.
      if (data.Version < 1) break;
      // libftdi keeps one isochronous pair for the chip: channel A's.
      v.push_back({IN_IS_ISOCHRONOUS, Flag(data.IsoInA)});
      v.push_back({OUT_IS_ISOCHRONOUS, Flag(data.IsoOutA)});
      v.push_back({SUSPEND_PULL_DOWNS, Flag(data.PullDownEnable5)});
      v.push_back({USE_SERIAL, Flag(data.SerNumEnable5)});
      v.push_back({USE_USB_VERSION, Flag(data.USBVersionEnable5)});
      v.push_back({USB_VERSION, data.USBVersion5});
      v.push_back({HIGH_CURRENT_A, Flag(data.AIsHighCurrent)});
      v.push_back({HIGH_CURRENT_B, Flag(data.BIsHighCurrent)});
      v.push_back(
          {CHANNEL_A_TYPE, ChannelType(data.IFAIsFifo, data.IFAIsFifoTar, data.IFAIsFastSer)});
      v.push_back(
          {CHANNEL_B_TYPE, ChannelType(data.IFBIsFifo, data.IFBIsFifoTar, data.IFBIsFastSer)});
      v.push_back({CHANNEL_A_DRIVER, data.AIsVCP ? DRIVER_VCP : 0});
      v.push_back({CHANNEL_B_DRIVER, data.BIsVCP ? DRIVER_VCP : 0});
      break;
    // The braces confine invert to this case; without them the jump to default would cross its
    // initialisation, which C++ forbids.
    case TYPE_R: {
      if (data.Version < 2) break;
      v.push_back({EXTERNAL_OSCILLATOR, Flag(data.UseExtOsc)});
      v.push_back({HIGH_CURRENT, Flag(data.HighDriveIOs)});
      v.push_back({SUSPEND_PULL_DOWNS, Flag(data.PullDownEnableR)});
      v.push_back({USE_SERIAL, Flag(data.SerNumEnableR)});
      // All eight lines share one value, so the mask is gathered first and set once. InvertTXD and
      // InvertRTS together give INVERT_TXD | INVERT_RTS, and a line whose flag is clear is set to
      // not inverted.
      int invert = 0;
      if (data.InvertTXD) invert |= INVERT_TXD;
      if (data.InvertRXD) invert |= INVERT_RXD;
      if (data.InvertRTS) invert |= INVERT_RTS;
      if (data.InvertCTS) invert |= INVERT_CTS;
      if (data.InvertDTR) invert |= INVERT_DTR;
      if (data.InvertDSR) invert |= INVERT_DSR;
      if (data.InvertDCD) invert |= INVERT_DCD;
      if (data.InvertRI) invert |= INVERT_RI;
      v.push_back({INVERT, invert});
      v.push_back({CBUS_FUNCTION_0, data.Cbus0});
      v.push_back({CBUS_FUNCTION_1, data.Cbus1});
      v.push_back({CBUS_FUNCTION_2, data.Cbus2});
      v.push_back({CBUS_FUNCTION_3, data.Cbus3});
      v.push_back({CBUS_FUNCTION_4, data.Cbus4});
      // libftdi's driver field for this chip names the serial-port driver;
      // the record says whether the vendor's own driver is wanted instead.
      v.push_back({CHANNEL_A_DRIVER, data.RIsD2XX ? 0 : DRIVER_VCP});
      break;
    }
    default:
      break;
  }
  // kUnknownChip is only a marker, so the entry is left out and -1 never reaches libftdi as an
  // EEPROM type.
  if (attachedEepromChip != kUnknownChip) v.push_back({CHIP_TYPE, attachedEepromChip});
  return FT_OK;
}

}  // namespace libftdi_map
