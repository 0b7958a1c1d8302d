/*
 * Chooses the EEPROM text limits for a chip type and checks a record's four texts against them.
 * Each text is held to its own limit first, then three of them to the space they share, and the
 * first limit broken becomes the message.
 */
#include "platform/eeprom_limits.h"

#include <cstdio>
#include <cstring>

#include "platform/ft_driver.h"

namespace {
// Manufacturer 32, manufacturer id 16, description 64 and serial number 16
// bytes are the driver's text buffers, each with its terminating zero.
constexpr EepromTextLimits kSmallEeprom{31, 15, 63, 15, 48};
// Two-channel and high-speed chips carry a 256-byte EEPROM.
constexpr EepromTextLimits kLargeEeprom{31, 15, 63, 15, 96};

// A null text counts as empty, so it passes its limit.
int Length(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

std::string TooLong(const char* field, int length, int limit) {
  char line[160];
  std::snprintf(line, sizeof line, "EEPROM %s has %d characters, the chip holds at most %d", field,
                length, limit);
  return line;
}
}  // namespace

EepromTextLimits EepromLimitsFor(int deviceType) {
  switch (deviceType) {
    case d2xx::FT_DEVICE_2232C:
    case d2xx::FT_DEVICE_2232H:
    case d2xx::FT_DEVICE_4232H:
    case d2xx::FT_DEVICE_232H:
      return kLargeEeprom;
    // Takes in the BM and 232R types as well as numbers not listed above.
    default:
      return kSmallEeprom;
  }
}

// Both sets agree on the single fields and differ only in the total, 48 against 96, so the small
// one is the tightest.
EepromTextLimits EepromLimitsForAnyChip() { return kSmallEeprom; }

std::string EepromTextProblem(const EepromTextLimits& limits, const char* manufacturer,
                              const char* manufacturerId, const char* description,
                              const char* serialNumber) {
  const int m = Length(manufacturer), id = Length(manufacturerId), d = Length(description),
            s = Length(serialNumber);
  if (m > limits.Manufacturer) return TooLong("manufacturer", m, limits.Manufacturer);
  if (id > limits.ManufacturerId) return TooLong("manufacturer id", id, limits.ManufacturerId);
  if (d > limits.Description) return TooLong("description", d, limits.Description);
  if (s > limits.SerialNumber) return TooLong("serial number", s, limits.SerialNumber);
  // Texts can fit singly and still fail here: 5 + 40 + 8 = 53 exceeds 48 on a small EEPROM but
  // fits the 96 of a large one. The manufacturer id is not part of this sum.
  if (m + d + s > limits.SharedTotal)
    return TooLong("manufacturer, description and serial number together", m + d + s,
                   limits.SharedTotal);
  return {};
}
