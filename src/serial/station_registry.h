// Where the station keeps the last serial number given by this PC
// (HKEY_CURRENT_USER).
#pragma once

constexpr const char* kStationRegistryKey = "Software\\VostraneLabs\\Rigwell";
constexpr const char* kSerialNumberValue = "SerialNumber";
