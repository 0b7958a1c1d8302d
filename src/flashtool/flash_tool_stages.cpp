// The two "Program the embedded H8" rows: point the flash tool at the
// chosen firmware image and start it, then wait for the automation's
// outcome.
#include "flashtool/flash_tool_stages.h"

#include "flashtool/flash_tool_texts.h"
#include "flashtool/flash_tool_windows.h"
#include "platform/ini_files.h"
#include "platform/window_automation.h"
#include "station/report_failure.h"
#include "station/station.h"

using namespace flash_texts;

namespace {
constexpr const char* kLiteRefused = "Can't program Dornick Lite\r\n";
constexpr const char* kDownloadFailed =
    "The Firmware could not be loaded onto the unit.\r\n\r\nCheck that leads are correctly "
    "plugged in, and then\r\n";
constexpr const char* kResultNotSeen =
    "The FLASHSimple program closed without the station seeing its result.\r\n\r\nThe Firmware "
    "may not have been loaded onto the unit.\r\n";
constexpr const char* kPreviousToolOpen =
    "The FLASHSimple program of the previous board is still open.\r\nLet it finish, or close it, "
    "before programming the next board.\r\n";

// A launch while the automation is still inside an earlier run: that run's
// tool may still be open, and whatever it reports belongs to the earlier
// board. With its tool gone there is nothing left to resume, so the new
// run starts from the beginning.
bool PreviousRunStillOpen(Station& s) {
  if (s.FlashStep == Station::kFlashFindTool) return false;
  if (FindWindowByText(s, kNoWindow, kMainWindow) != kNoWindow) return true;
  s.FlashStep = Station::kFlashFindTool;
  return false;
}
}  // namespace

bool StartFlashTool(Station& s) {
  const ProductConfig& config = s.Selected();
  if (config.IsLite) {
    ReportFailure(s, kLiteRefused);
    return true;
  }
  if (PreviousRunStillOpen(s)) {
    ReportFailure(s, kPreviousToolOpen);
    return true;
  }
  IniFiles& ini = *s.platform.iniFiles;
  const std::string settings =
      ini.ReadString(s.FlashTool.IniPath, kRecentSection, kRecentKey, s.FlashTool.DefaultSettingsPath);
  // Started with a settings file it could not be given, the tool would
  // program whatever image that file named before.
  if (!ini.WriteString(settings, kSettingsSection, kImageKey, config.FirmwarePath)) {
    ReportFailure(s, "The FLASHSimple settings file could not be written:\r\n" + settings + "\r\n");
    return true;
  }
  s.FlashOutcome = Station::kToolNotStarted;
  s.platform.windows->StartProgram(s.FlashTool.ProgramPath);
  s.FlashToolState = Station::kToolRunning;
  return true;
}

bool WaitForFlashTool(Station& s) {
  switch (s.FlashToolState) {
    case Station::kToolRunning:
      return false;
    case Station::kToolProgrammed:
      return true;
    case Station::kToolFailed:
      ReportFailure(s, kDownloadFailed);
      return true;
    default:
      // The run ended without the station answering the tool's final
      // window, so nothing says the firmware went in.
      ReportFailure(s, kResultNotSeen);
      return true;
  }
}
