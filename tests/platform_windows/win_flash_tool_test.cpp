// The Win32 window automation driving the Win32 stand-in flash tool, a
// separate program: the station's two flash rows and the automation step
// run on the engine's tick, paced at 100 ms as the action timer would.
// Waits are bounded by ticks, and a tick's hold on the tool by the number
// of automation calls it makes (each call has its own time limit), never
// by the wall clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flashtool/flash_tool_paths.h"
#include "platform/ini_file_access.h"
#include "platform/windows/win_window_automation.h"
#include "stages/stage_actions.h"
#include "station/report_failure.h"
#include "support/counting_window_automation.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kDownloadFailed =
    "The Firmware could not be loaded onto the unit.\r\n\r\nCheck that leads are correctly "
    "plugged in, and then\r\n";
// The engine ticks the tool's download may take, paced at 100 ms: a
// minute, well above the few seconds the stand-in needs.
constexpr int kDownloadTicks = 600;

void SetEnv(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
void UnsetEnv(const char* name) { _putenv_s(name, ""); }

// The processes of the top-level windows whose title begins with
// "FLASHSimple " (the stand-in's main window).
std::vector<DWORD> ToolProcesses() {
  std::vector<DWORD> found;
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        // The title as the system keeps it: no message to a hung tool.
        wchar_t title[64] = {};
        InternalGetWindowText(window, title, 64);
        if (std::wcsncmp(title, L"FLASHSimple ", 12) == 0) {
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          reinterpret_cast<std::vector<DWORD>*>(param)->push_back(pid);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class WinFlashToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    image = dir.Write("KELPA21.a37", "S00F00004B454C50413231\n");
    logPath = dir.File("tool.log");
    SetEnv("STATION_FLASH_INI", dir.File("FLASHSimple.ini"));
    SetEnv("STATION_FLASH_SETTINGS", dir.File("FLASHSimpleSettings.sfp"));
    SetEnv("FLASHSIM_LOG", logPath);
    SetEnv("FLASHSIM_STEP_MS", "150");
    UnsetEnv("FLASHSIM_RESULT");
    UnsetEnv("FLASHSIM_HANG");
    UnsetEnv("FLASHSIM_HANG_MS");
    f.platform.windows = &counted;
    f.platform.iniFiles = &ini;
    Station& s = f.Make();
    s.FlashTool = FlashToolPathsFromEnvironment();
    s.FlashTool.ProgramPath = FLASHSIM_WIN32_PATH;
    s.ProductConfigs[1].PartNumber = "DN-2100";
    s.ProductConfigs[1].FirmwarePath = image;
    s.ConfigCount = 2;
    s.SelectedConfig = 1;
  }

  void TearDown() override {
    for (DWORD pid : ToolProcesses()) {
      if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
      }
    }
  }

  Station& s() { return *f.station; }

  // Engine ticks every 100 ms until done() or maxTicks have passed; each
  // tick's automation calls are counted.
  bool TickUntil(const std::function<bool()>& done, int maxTicks) {
    for (int tick = 0; tick < maxTicks; ++tick) {
      Tick();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void Tick() {
    f.Tick();
    counted.EndTick();
  }

  bool LeftTheFlashRows() {
    return s().CurrentStage != &NewBoardSequence[1] && s().CurrentStage != &NewBoardSequence[2];
  }

  std::string Log() const { return TempDir::Read(logPath); }
  bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

  // No stand-in tool window is left on the desktop, looking up to 200
  // times, 50 ms apart.
  bool ToolEnded() {
    for (int look = 0; look < 200; ++look) {
      if (ToolProcesses().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Reason() const {
    return f.view.FailureReports.empty() ? "" : f.view.FailureReports.back();
  }

  TempDir dir;
  std::string image, logPath;
  WinWindowAutomation windows;
  CountingWindowAutomation counted{windows};
  IniFileAccess ini;
  StationFixture f;
};

TEST_F(WinFlashToolTest, GoodDownload) {
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return LeftTheFlashRows(); }, kDownloadTicks)) << Log();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[3]) << Reason();
  EXPECT_TRUE(f.view.FailureReports.empty()) << Reason();
  EXPECT_EQ(s().FlashToolState, 2);
  EXPECT_TRUE(ToolEnded());
  EXPECT_TRUE(Logged("arguments 0")) << Log();
  EXPECT_TRUE(Logged("settings " + dir.File("FLASHSimpleSettings.sfp") + "\n")) << Log();
  EXPECT_TRUE(Logged("image " + image + "\n")) << Log();
  EXPECT_TRUE(Logged("result ok")) << Log();
  EXPECT_TRUE(Logged("exit")) << Log();
  ExpectTicksWithinOneFlashStep(counted);
}

// The errors of a download and an image that is not there end the same
// way: the tool's error window, closed by the station, and a failed board.
TEST_F(WinFlashToolTest, DownloadWithErrors) {
  SetEnv("FLASHSIM_RESULT", "errors");
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return LeftTheFlashRows(); }, kDownloadTicks)) << Log();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(Reason().find(std::string("Failure reason is: ") + kDownloadFailed), 0u) << Reason();
  EXPECT_EQ(s().FlashToolState, 3);
  EXPECT_TRUE(ToolEnded());
  EXPECT_TRUE(Logged("result errors")) << Log();
  ExpectTicksWithinOneFlashStep(counted);
}

TEST_F(WinFlashToolTest, MissingImage) {
  s().ProductConfigs[1].FirmwarePath = dir.File("absent.a37");
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return LeftTheFlashRows(); }, kDownloadTicks)) << Log();
  EXPECT_EQ(Reason().find(std::string("Failure reason is: ") + kDownloadFailed), 0u) << Reason();
  EXPECT_TRUE(Logged("absent.a37 missing")) << Log();
  EXPECT_EQ(s().FlashToolState, 3);
  EXPECT_TRUE(ToolEnded());
  ExpectTicksWithinOneFlashStep(counted);
}

// The tool stops answering once its progress window shows: every tick
// still returns in bounded time, the row waits, and the operator fails the
// board.
TEST_F(WinFlashToolTest, ToolThatStopsResponding) {
  SetEnv("FLASHSIM_HANG", "progress");
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return Logged("not responding"); }, kDownloadTicks))
      << Log();
  int ticks = 0;
  TickUntil([&] { return ++ticks == 40; }, 40);
  EXPECT_EQ(ticks, 40);
  ExpectTicksWithinOneFlashStep(counted);
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[2]);
  // Still at the progress window, which has not gone, only stopped answering.
  EXPECT_EQ(s().FlashStep, 2);
  EXPECT_TRUE(f.view.FailureReports.empty());
  FailButtonClick(s());
  Tick();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(Reason().find("Failure reason is: Board failure detected by operator"), 0u);
  EXPECT_EQ(s().FlashToolState, 1);  // the automation goes on looking
  TickUntil([&] { return false; }, 20);
  ExpectTicksWithinOneFlashStep(counted);
}

// A board failed by the operator while the tool was busy leaves the tool
// open: the automation goes on with it on the following ticks, between
// boards, and closes it once its download is over.
TEST_F(WinFlashToolTest, LeftoverToolIsTakenToItsEnd) {
  SetEnv("FLASHSIM_HANG", "progress");
  SetEnv("FLASHSIM_HANG_MS", "2000");
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return Logged("not responding"); }, kDownloadTicks))
      << Log();
  FailButtonClick(s());
  Tick();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(s().FlashToolState, 1);
  ASSERT_TRUE(TickUntil([&] { return s().FlashToolState != 1; }, kDownloadTicks))
      << Log();
  EXPECT_EQ(s().FlashToolState, 2);
  EXPECT_EQ(s().FlashStep, 0);
  EXPECT_TRUE(ToolEnded());
  EXPECT_TRUE(Logged("\nresponding\n")) << Log();
  EXPECT_TRUE(Logged("result ok")) << Log();
  ExpectTicksWithinOneFlashStep(counted);
}

}  // namespace
