// The pure translations between the driver's view of an FTDI unit and
// libftdi1's: result codes, chip types, line settings and the EEPROM
// program record. Kept apart from the USB traffic so they can be checked
// case by case without a chip.
#pragma once

#include <ftdi.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ft_driver.h"

namespace libftdi_map {

// The libftdi call a result code came from: libftdi numbers its errors per
// function, so -1 or -2 mean different things in different calls.
enum class FtdiCall {
  Init,                // ftdi_init
  Open,                // ftdi_usb_open_dev
  Close,               // ftdi_usb_close
  Reset,               // ftdi_usb_reset
  SetBaudRate,         // ftdi_set_baudrate
  SetLineProperty,     // ftdi_set_line_property
  SetFlowControl,      // ftdi_setflowctrl, ftdi_setflowctrl_xonxoff
  SetEventChar,        // ftdi_set_event_char
  SetErrorChar,        // ftdi_set_error_char
  SetLatency,          // ftdi_set_latency_timer
  Purge,               // ftdi_tciflush, ftdi_tcoflush
  PollModemStatus,     // ftdi_poll_modem_status
  Read,                // ftdi_read_data
  Write,               // ftdi_write_data
  ReadEeprom,          // ftdi_read_eeprom
  EepromInitDefaults,  // ftdi_eeprom_initdefaults
  SetEepromValue,      // ftdi_set_eeprom_value
  EepromBuild,         // ftdi_eeprom_build
  WriteEeprom,         // ftdi_write_eeprom
};

// The driver status for a libftdi result. Zero and positive results
// (counts, sizes) are success.
d2xx::FT_STATUS StatusFor(FtdiCall call, int code);

// Appends the serial data of one bulk read to `out`: the chip starts every
// packet of `packetSize` bytes with its two modem status bytes, which are
// dropped (a read of status bytes alone carries no data).
void AppendSerialData(const uint8_t* transfer, int length, int packetSize,
                      std::deque<uint8_t>* out);

constexpr int kUnknownChip = -1;

// The libftdi chip type of a unit from its device descriptor, as libftdi
// itself decides it when it opens a unit; kUnknownChip for a release
// number it does not know (libftdi would then assume the older chip).
int ChipTypeFromDescriptor(uint16_t bcdDevice, uint8_t serialStringIndex);

// The driver's device type for a libftdi chip type (or kUnknownChip).
d2xx::FT_DEVICE DeviceTypeFor(int ftdiChipType);

struct LineSettings {
  ftdi_bits_type bits;
  ftdi_stopbits_type stopBits;
  ftdi_parity_type parity;
};
// The driver's word length (7, 8), stop bits (0 one, 2 two) and parity
// (0 none, 1 odd, 2 even, 3 mark, 4 space); nothing for other values.
std::optional<LineSettings> LineSettingsFor(uint8_t wordLength, uint8_t stopBits, uint8_t parity);

struct FlowControl {
  bool xonXoff;  // use ftdi_setflowctrl_xonxoff with the two characters
  int mode;      // else ftdi_setflowctrl with this mode
};
// The driver's flow control (0 none, 0x100 RTS/CTS, 0x200 DTR/DSR,
// 0x400 XON/XOFF); nothing for other values.
std::optional<FlowControl> FlowControlFor(uint16_t flow);

// The type byte of the attached serial EEPROM (0x46, 0x56, 0x66) that the
// chips with an EEPROM type field keep in their own configuration, read
// from the current EEPROM image; 0x46 (the smallest, always safe) when the
// image holds none, and kUnknownChip for chips without that field.
int AttachedEepromChip(int ftdiChipType, const uint8_t* image, size_t size);

struct EepromValue {
  ftdi_eeprom_value name;
  int value;
  bool operator==(const EepromValue&) const = default;
};

// What FT_EE_Program asks of libftdi: the three strings (given to
// ftdi_eeprom_initdefaults; nothing for a null text) and the values set
// one by one with ftdi_set_eeprom_value afterwards.
struct EepromPlan {
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
  std::optional<std::string> serial;
  std::vector<EepromValue> values;
};

// Translates the driver's program record for a chip of the given libftdi
// type. The record's chip sections apply by the chip actually attached
// (the older chip's fields, the dual chip's fields when Version >= 1, the
// USB-powered chip's fields when Version >= 2); chips whose fields lie in
// the record's later part get the common fields only. attachedEepromChip
// is AttachedEepromChip's answer. FT_OK, or FT_INVALID_PARAMETER for a
// record with wrong signatures or a power above 500 mA.
d2xx::FT_STATUS EepromPlanFor(const d2xx::FT_PROGRAM_DATA& data, int ftdiChipType,
                              int attachedEepromChip, EepromPlan* plan);

}  // namespace libftdi_map
