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
#include "station/station_view.h"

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
    "The FLASHSimple program of the previous board does not close.\r\nPlease close it; the "
    "station starts it again for this board once it has gone.";
constexpr const char* kClosingLeftover =
    "Closing the FLASHSimple program left open by the previous board ...";
// A tool that answers closes at once; one that has not gone after this
// long needs the operator. Counted in ticks (StageElapsedMs), so the wait
// is 50 ticks: 5 s while ticks take their 100 ms, longer while a tool that
// does not answer makes each tick wait for it.
constexpr int kLeftoverCloseMs = 5000;

// A tool already open when this board's is due: the tool of an abandoned
// run, or one started by hand. Whatever it shows belongs to no board of
// this run, and a second copy would confuse the automation, so the
// automation's closing step closes it before the new launch. Nothing is
// wrong with the board meanwhile: a tool that will not close is the
// operator's to close, and the board waits for it. True while waiting.
bool ClosingLeftoverTool(Station& s) {
  if (FindWindowByText(s, kNoWindow, kMainWindow) == kNoWindow) {
    s.FlashStep = FlashAutomationStep::FindTool;
    return false;
  }
  if (s.FlashStep != FlashAutomationStep::CloseTool) s.view.AppendProgressLine(kClosingLeftover);
  s.FlashStep = FlashAutomationStep::CloseTool;
  s.FlashToolState = FlashToolStatus::Running;
  if (s.StageElapsedMs >= kLeftoverCloseMs) {
    // No tick may run while the operator reads the box.
    {
      const ActionTimerStopped stopped(s.view);
      s.view.MessageBox(kPreviousToolOpen, "Error", MessageButtons::Ok);
    }
    s.StageElapsedMs = 0;
  }
  return true;
}
}  // namespace

StageResult StartFlashTool(Station& s) {
  const ProductConfig& config = s.Selected();
  if (config.IsLite) {
    return ReportFailure(s, kLiteRefused);
  }
  if (ClosingLeftoverTool(s)) return StageResult::Wait();
  IniFiles& ini = *s.platform.iniFiles;
  const std::string settings = ini.ReadString(s.FlashTool.IniPath, kRecentSection, kRecentKey,
                                              s.FlashTool.DefaultSettingsPath);
  // Started with a settings file it could not be given, the tool would
  // program whatever image that file named before.
  if (!ini.WriteString(settings, kSettingsSection, kImageKey, config.FirmwarePath)) {
    return ReportFailure(
        s, "The FLASHSimple settings file could not be written:\r\n" + settings + "\r\n");
  }
  s.FlashOutcome = FlashToolStatus::NotStarted;
  s.platform.windows->StartProgram(s.FlashTool.ProgramPath);
  s.FlashToolState = FlashToolStatus::Running;
  return StageResult::Done();
}

StageResult WaitForFlashTool(Station& s) {
  switch (s.FlashToolState) {
    case FlashToolStatus::Running:
      return StageResult::Wait();
    case FlashToolStatus::Programmed:
      return StageResult::Done();
    case FlashToolStatus::Failed:
      return ReportFailure(s, kDownloadFailed);
    default:
      // The run ended without the station answering the tool's final
      // window, so nothing says the firmware went in.
      return ReportFailure(s, kResultNotSeen);
  }
}
