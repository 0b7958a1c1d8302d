// A linked station with a real serial number file in a directory of its
// own, opened through a scripted exclusive-open backend.
#pragma once

#include <memory>
#include <string>

#include "station/station_registry.h"
#include "support/link_station_fixture.h"
#include "support/scripted_exclusive_files.h"
#include "support/temp_dir.h"

struct SerialStationFixture {
  TempDir dir;
  ScriptedExclusiveFiles files;
  // Opens the file in place of `files` when set (the real lock).
  ExclusiveFiles* opener = nullptr;
  LinkStationFixture f;

  Station& Make(const std::string& serialFile) {
    f.platform.exclusiveFiles = opener ? opener : &files;
    Station& s = f.MakeLinked();
    s.SerialFilePath = dir.Write("Serial.csv", serialFile);
    s.ProductConfigs[1].PartNumber = "DK-100";
    s.SelectedConfig = 1;
    return s;
  }
  std::string FileBytes() const { return TempDir::Read(f.station->SerialFilePath); }
  // The registry's SerialNumber value, or "(none)".
  std::string RegistryValue() {
    std::string v;
    return f.registry.ReadUserString(kStationKey, kSerialNumberValue, &v) == RegistryRead::Ok
               ? v
               : "(none)";
  }
};

inline std::string SerialRecord(int n, const std::string& text = "DK-100",
                                const std::string& date = "01/02/24") {
  char number[16];
  std::snprintf(number, sizeof number, "%06d", n);
  return std::string(number) + "," + date + "," + text + "\r\n";
}

inline std::string SerialRecords(int first, int last) {
  std::string out = "Serial,Date,Part\r\n";
  for (int n = first; n <= last; ++n) out += SerialRecord(n);
  return out;
}
