/*
 * Builds the EEPROM record that ProgramEeprom hands to FT_EE_Program, combining fixed chip
 * settings with the caller's ids and texts.
 */
#include "usb/program_data.h"

#include <cstring>

using d2xx::FT_PROGRAM_DATA;

void FillProgramData(FT_PROGRAM_DATA& data, int vendorId, int productId, const char* description,
                     const char* serialNumber) {
  // Has to come first: it would wipe the fields set below, and it leaves those not set here at
  // zero.
  std::memset(&data, 0, sizeof data);
  data.Signature1 = 0x00000000;
  data.Signature2 = 0xFFFFFFFF;
  data.Version = 2;
  // The record holds 16-bit ids, so higher bits are lost: 0x12345 would become 0x2345.
  data.VendorId = static_cast<d2xx::USHORT>(vendorId);
  data.ProductId = static_cast<d2xx::USHORT>(productId);
  // The driver takes non-const texts but only reads them.
  data.Manufacturer = const_cast<char*>(kEepromManufacturer);
  data.ManufacturerId = const_cast<char*>(kEepromManufacturerId);
  data.Description = const_cast<char*>(description);
  data.SerialNumber = const_cast<char*>(serialNumber);
  data.MaxPower = 80;
  data.PnP = 0;
  data.SelfPowered = 0;
  data.RemoteWakeup = 1;
  data.Rev4 = 0;
  data.SerNumEnable = 0;
  data.USBVersionEnable = 0;
  data.USBVersion = 0x0110;
  data.IFAIsFifo = 1;
  data.EndPointSize = 64;
  data.SerNumEnableR = 0;
  data.Cbus0 = 3;
  data.Cbus1 = 2;
  data.Cbus2 = 0;
  data.Cbus3 = 1;
  data.Cbus4 = 5;
}
