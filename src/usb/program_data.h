// The EEPROM program record the station writes into the board's USB chip.
#pragma once

#include "platform/ft_driver.h"

// The board's USB description: programmed into its chip, and what the
// station's port looks for.
constexpr const char* kBoardUsbDescription = "Kelpa";
constexpr const char* kEepromManufacturer = "Vostrane";
constexpr const char* kEepromManufacturerId = "VT";

// Clears the record and sets the station's identity. The texts are not
// copied and must outlive the record's use.
void FillProgramData(d2xx::FT_PROGRAM_DATA& data, int vendorId, int productId,
                     const char* description, const char* serialNumber);
