// The EEPROM program record the station writes into the board's USB chip,
// and its image in the driver's 32-bit layout (160 bytes).
#pragma once

#include <array>
#include <cstdint>

#include "platform/ft_driver.h"

constexpr int kProgramDataImageSize = 160;
// A text field holds a pointer, which has no meaning outside the process
// that filled the record: the image shows 0 for no text and this marker
// ("TEXT" in memory order) for a text.
constexpr uint32_t kTextPointerMarker = 0x54584554;

constexpr const char* kEepromManufacturer = "Vostrane";
constexpr const char* kEepromManufacturerId = "VT";

// Clears the record and sets the station's identity. The texts are not
// copied and must outlive the record's use.
void FillProgramData(d2xx::FT_PROGRAM_DATA& data, int vendorId, int productId,
                     const char* description, const char* serialNumber);

// The record as the 32-bit driver lays it out, little-endian.
std::array<uint8_t, kProgramDataImageSize> ProgramDataImage(const d2xx::FT_PROGRAM_DATA& data);
