// The station's registry values: the last serial number given by this PC
// (HKEY_CURRENT_USER), and the flag for unprogrammed USB chips
// (HKEY_LOCAL_MACHINE).
#pragma once

constexpr const char* kStationKey = "Software\\VostraneLabs\\Rigwell";
constexpr const char* kSerialNumberValue = "SerialNumber";
constexpr const char* kUsbFlagsKey = "SYSTEM\\CurrentControlSet\\Control\\UsbFlags";
constexpr const char* kUsbFlagsValue = "IgnoreHWSerNum04036001";
