#include "sequence/startup.h"

#include <filesystem>
#include <system_error>

#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/utf8.h"
#include "sequence/engine.h"
#include "station/data_paths.h"
#include "station/product_config_loader.h"
#include "station/read_csv.h"
#include "station/station.h"
#include "station/station_view.h"

namespace {
constexpr int kCentredAreaWidth = 640;

// Every unprogrammed USB chip of the board family has the same identity;
// without this flag Windows would install each one as a new device.
void SetUsbFlags(Station& s) {
  const unsigned char ignore = 0x01;
  s.platform.registry->WriteMachineBinary(kUsbFlagsKey, kUsbFlagsValue, &ignore, 1);
}

void LoadLastSerialNumber(Station& s) {
  std::string value;
  switch (s.platform.registry->ReadUserString(kStationKey, kSerialNumberValue, &value)) {
    case RegistryRead::KeyMissing:
      s.view.SetLastSerNo("None");
      return;
    case RegistryRead::Ok:
      break;
    case RegistryRead::ValueMissing:
    case RegistryRead::NotString:
      // A value of another type counts as missing; the serial number stage
      // writes it as a string with the next numbered board.
      value.clear();
      break;
  }
  s.LastSerialNumber = value;
  s.view.SetLastSerNo(value);
}

std::optional<StartupFailure> CreateSharedSegment(Station& s) {
  s.SharedSegmentMap = s.platform.sharedMemory->CreateOrOpen(kSegmentName, kSegmentSize);
  // A segment that exists but cannot be mapped is of no use to the process
  // that reads it: treated as a failed creation, with no marker written.
  if (!s.SharedSegmentMap || !s.SharedSegmentMap->View() ||
      s.SharedSegmentMap->Size() < kSegmentSize) {
    s.SharedSegmentMap.reset();
    return StartupFailure{"Failed to create shared segment", "Error", 0};
  }
  s.WriteSegmentWord(kSegmentMarkerOffset, kSegmentMarker);
  return std::nullopt;
}

bool FileStatusReadable(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(PathFromUtf8(path), ec);
}

StartupFailure NotFound(const std::string& path) {
  return {"File: " + path + " not found", "Format Error", 1};
}
}  // namespace

int MainWindowLeft(int screenWidth) { return (screenWidth - kCentredAreaWidth) / 2; }

std::optional<StartupFailure> FormCreate(Station& s, const StartupArguments& args) {
  s.Diag.DiagLogEnabled = false;

  SetUsbFlags(s);
  LoadLastSerialNumber(s);

  s.view.ShowCompact();

  EngineStart(s);

  s.view.SetWindowPosition(MainWindowLeft(s.view.ScreenWidth()), 0);

  ShowAutomaticSerialNumber(s.view);

  if (auto failure = CreateSharedSegment(s)) return failure;

  // The USB port and the board link were made with the station.

  const std::string* argument = args.Positional.empty() ? nullptr : &args.Positional[0];
  DataDirectory data = ResolveDataDirectory(args.ProgramPath, argument);
  s.DataDrive = data.Drive;
  s.DataDir = data.Dir;
  s.ConfigFilePath = MakePath(s.DataDrive, s.DataDir, "Dornick", ".csv");
  s.SerialFilePath = MakePath(s.DataDrive, s.DataDir, "Serial", ".csv");

  ReadCSV reader(s.ConfigFilePath.c_str());
  if (!FileStatusReadable(s.SerialFilePath)) return NotFound(s.SerialFilePath);
  if (reader.AtEnd) return NotFound(s.ConfigFilePath);
  return LoadProductConfigs(s, reader);
}

void EngineerButtonClick(Station& s) { s.view.ToggleAdvanced(); }
