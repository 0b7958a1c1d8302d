// How much text the USB chip's EEPROM holds. The 128-byte EEPROM of the
// older chip and of revision 4 keeps the manufacturer, description and
// serial number as UTF-16 string descriptors (two bytes a character plus a
// two-byte header each) in about a hundred bytes after the configuration
// words; the driver refuses a record whose texts do not fit.
#pragma once

#include <string>

struct EepromTextLimits {
  int Manufacturer;  // characters
  int ManufacturerId;
  int Description;
  int SerialNumber;
  int SharedTotal;  // manufacturer + description + serial number
};

// The limits of one chip type (the driver's device type number); types
// the station does not know get the tightest limits.
EepromTextLimits EepromLimitsFor(int deviceType);
// The tightest limits of all chip types: texts within them fit any chip.
EepromTextLimits EepromLimitsForAnyChip();

// Empty when the texts fit; otherwise a log line naming the limit broken.
std::string EepromTextProblem(const EepromTextLimits& limits, const char* manufacturer,
                              const char* manufacturerId, const char* description,
                              const char* serialNumber);
