/*
 * Loads the board variants from the CSV reader into the station's table and applies the operator's
 * pick. Row numbers tie the two together: row 0 is the header, so list entry n stands for table
 * row n + 1. The view's list is filled only after the whole file has been read, and a pick then
 * reads the same table.
 */
#include "station/product_config_loader.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "station/data_paths.h"
#include "station/read_csv.h"
#include "station/station.h"
#include "station/station_view.h"

namespace {
StartupFailure FormatError(int line, const std::string& partNumber) {
  return {"Error in Line " + std::to_string(line) + ", Part " + partNumber, "Format Error", 1};
}
}  // namespace

const char* HardwareTypeText(bool isLite, bool is12V) {
  // Lite is tested first, so a row marked both ways shows "Lite".
  if (isLite) return "Lite";
  if (is12V) return "12V";
  return "USB Power";
}

std::optional<StartupFailure> LoadProductConfigs(Station& s, ReadCSV& reader) {
  s.ConfigCount = 0;
  for (int i = 0;; ++i) {
    // Each line is read whole before it goes into the table, so that a
    // file longer than the table is refused without writing beyond it.
    ProductConfig row;
    reader.LineEnded = 0;
    reader.ReadField();
    row.PartNumber = reader.Field;
    reader.ReadField();
    row.Is12V = reader.Field.find("12") != std::string::npos;
    row.IsLite = reader.Field.find("Lite") != std::string::npos;
    reader.ReadField();
    row.FirmwareName = reader.Field;
    row.FirmwarePath = MakePath(s.DataDrive, s.DataDir, row.FirmwareName, ".a37");
    // Taken before the fourth field, which ends the line itself and would set LineEnded on a good
    // row too.
    bool endedEarly = reader.LineEnded != 0;
    reader.ReadField();
    row.ChipSerial = reader.Field;
    // Comes before the format checks, so an unfinished last line is dropped, not refused.
    if (reader.AtEnd) break;
    if (endedEarly || reader.Terminator == ',') return FormatError(i, row.PartNumber);
    if (i >= kMaxProductConfigs) return FormatError(i, row.PartNumber);
    s.ProductConfigs[i] = row;
    s.ConfigCount = i + 1;
  }
  std::vector<std::string> partNumbers;
  for (int i = 1; i < s.ConfigCount; ++i) partNumbers.push_back(s.ProductConfigs[i].PartNumber);
  s.view.SetConfigList(partNumbers);
  return std::nullopt;
}

void SelConfigSelect(Station& s, int index) {
  // With ConfigCount 3, entries 0 and 1 are valid.
  if (index < 0 || index + 1 >= s.ConfigCount) return;
  s.SelectedConfig = index + 1;
  const ProductConfig& row = s.ProductConfigs[s.SelectedConfig];
  s.view.SetConfigDetails(row.FirmwareName, HardwareTypeText(row.IsLite, row.Is12V),
                          row.ChipSerial);
  s.SelectedChipSerial = row.ChipSerial;
  s.HasSelectedChipSerial = true;
  if (row.IsLite) return;
  // Only whether the image opens is checked; the flash tool reads it.
  FILE* image = OpenFileUtf8(row.FirmwarePath, "rb");
  if (!image) {
    s.view.MessageBox("Cannot open firmware file " + row.FirmwarePath, "Firmware Error",
                      MessageButtons::Ok);
    // Back to the header row, which Selected() returns when no variant is chosen.
    s.SelectedConfig = 0;
    return;
  }
  std::fclose(image);
}
