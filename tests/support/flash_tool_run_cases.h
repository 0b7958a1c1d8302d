// A window automation backend driving a stand-in flash tool for real, a
// separate program: the station's two flash rows and the automation step
// run on the engine's tick, paced at 100 ms as the action timer would.
// Waits are bounded by ticks, and a tick's hold on the tool by the number
// of automation calls it makes (each call has its own time limit), never
// by the wall clock.
//
// The cases are written once here; each desktop instantiates them with its
// own Desktop type:
//   struct Desktop {
//     WindowAutomation& Automation();
//     std::string Unavailable();   // why the automation cannot run, or ""
//     const char* ProgramPath();   // the stand-in tool to start
//     bool ToolGone();             // no tool of this test is left (one look)
//     void EndTools();             // ends whatever tool is left
//   };
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "flashtool/flash_tool_paths.h"
#include "platform/ini_file_access.h"
#include "station/report_failure.h"
#include "support/counting_window_automation.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"

namespace flash_tool_run {

constexpr const char* kDownloadFailed =
    "The Firmware could not be loaded onto the unit.\r\n\r\nCheck that leads are correctly "
    "plugged in, and then\r\n";
// The engine ticks the tool's download may take, paced at 100 ms: a
// minute, well above the few seconds the stand-in needs.
constexpr int kDownloadTicks = 600;

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

}  // namespace flash_tool_run

template <class Desktop>
class FlashToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    using flash_tool_run::SetEnv;
    using flash_tool_run::UnsetEnv;
    ASSERT_FALSE(dir.Path().empty());
    // The automation first: on Linux it brings up the accessibility bus the
    // tool joins when it starts.
    const std::string unavailable = desktop.Unavailable();
    ASSERT_TRUE(unavailable.empty()) << unavailable;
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
    s.FlashTool.ProgramPath = desktop.ProgramPath();
    s.ProductConfigs[1].PartNumber = "DN-2100";
    s.ProductConfigs[1].FirmwarePath = image;
    s.ConfigCount = 2;
    s.SelectedConfig = 1;
  }

  void TearDown() override { desktop.EndTools(); }

  Station& s() { return *f.station; }

  void Tick() {
    f.Tick();
    counted.EndTick();
  }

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

  bool LeftTheFlashRows() {
    return s().CurrentStage != &NewBoardSequence[1] && s().CurrentStage != &NewBoardSequence[2];
  }

  std::string Log() const { return TempDir::Read(logPath); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  // No tool is left, looking up to 200 times, 50 ms apart.
  bool ToolEnded() {
    for (int look = 0; look < 200; ++look) {
      if (desktop.ToolGone()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Reason() const {
    return f.view.FailureReports.empty() ? "" : f.view.FailureReports.back();
  }

  TempDir dir;
  std::string image, logPath;
  Desktop desktop;
  CountingWindowAutomation counted{desktop.Automation()};
  IniFileAccess ini;
  StationFixture f;
};

TYPED_TEST_SUITE_P(FlashToolRun);

TYPED_TEST_P(FlashToolRun, GoodDownload) {
  NewButtonClick(this->s());
  ASSERT_TRUE(
      this->TickUntil([&] { return this->LeftTheFlashRows(); }, flash_tool_run::kDownloadTicks))
      << this->Log();
  EXPECT_EQ(this->s().CurrentStage, &NewBoardSequence[3]) << this->Reason();
  EXPECT_TRUE(this->f.view.FailureReports.empty()) << this->Reason();
  EXPECT_EQ(this->s().FlashToolState, FlashToolStatus::Programmed);
  EXPECT_TRUE(this->ToolEnded());
  EXPECT_TRUE(this->Logged("arguments 0")) << this->Log();
  EXPECT_TRUE(this->Logged("settings " + this->dir.File("FLASHSimpleSettings.sfp") + "\n"))
      << this->Log();
  EXPECT_TRUE(this->Logged("image " + this->image + "\n")) << this->Log();
  EXPECT_TRUE(this->Logged("result ok")) << this->Log();
  EXPECT_TRUE(this->Logged("exit")) << this->Log();
  ExpectTicksWithinOneFlashStep(this->counted);
}

// The errors of a download and an image that is not there end the same
// way: the tool's error window, closed by the station, and a failed board.
TYPED_TEST_P(FlashToolRun, DownloadWithErrors) {
  flash_tool_run::SetEnv("FLASHSIM_RESULT", "errors");
  NewButtonClick(this->s());
  ASSERT_TRUE(
      this->TickUntil([&] { return this->LeftTheFlashRows(); }, flash_tool_run::kDownloadTicks))
      << this->Log();
  EXPECT_EQ(this->s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(
      this->Reason().find(std::string("Failure reason is: ") + flash_tool_run::kDownloadFailed), 0u)
      << this->Reason();
  EXPECT_EQ(this->s().FlashToolState, FlashToolStatus::Failed);
  EXPECT_TRUE(this->ToolEnded());
  EXPECT_TRUE(this->Logged("result errors")) << this->Log();
  ExpectTicksWithinOneFlashStep(this->counted);
}

TYPED_TEST_P(FlashToolRun, MissingImage) {
  this->s().ProductConfigs[1].FirmwarePath = this->dir.File("absent.a37");
  NewButtonClick(this->s());
  ASSERT_TRUE(
      this->TickUntil([&] { return this->LeftTheFlashRows(); }, flash_tool_run::kDownloadTicks))
      << this->Log();
  EXPECT_EQ(
      this->Reason().find(std::string("Failure reason is: ") + flash_tool_run::kDownloadFailed), 0u)
      << this->Reason();
  EXPECT_TRUE(this->Logged("absent.a37 missing")) << this->Log();
  EXPECT_EQ(this->s().FlashToolState, FlashToolStatus::Failed);
  EXPECT_TRUE(this->ToolEnded());
  ExpectTicksWithinOneFlashStep(this->counted);
}

// The tool stops answering once its progress window shows: every tick
// still returns within its calls, the row waits, and the operator fails
// the board.
TYPED_TEST_P(FlashToolRun, ToolThatStopsResponding) {
  flash_tool_run::SetEnv("FLASHSIM_HANG", "progress");
  NewButtonClick(this->s());
  ASSERT_TRUE(this->TickUntil([&] { return this->Logged("not responding"); },
                              flash_tool_run::kDownloadTicks))
      << this->Log();
  int ticks = 0;
  this->TickUntil([&] { return ++ticks == 40; }, 40);
  EXPECT_EQ(ticks, 40);
  ExpectTicksWithinOneFlashStep(this->counted);
  EXPECT_EQ(this->s().CurrentStage, &NewBoardSequence[2]);
  // Still at the progress window, which has not gone, only stopped answering.
  EXPECT_EQ(this->s().FlashStep, FlashAutomationStep::TerminateReads);
  EXPECT_TRUE(this->f.view.FailureReports.empty());
  FailButtonClick(this->s());
  this->Tick();
  EXPECT_EQ(this->s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(this->Reason().find("Failure reason is: Board failure detected by operator"), 0u);
  EXPECT_EQ(this->s().FlashToolState, FlashToolStatus::Running);  // the automation goes on looking
  this->TickUntil([&] { return false; }, 20);
  ExpectTicksWithinOneFlashStep(this->counted);
}

// A tool busy for two seconds in the middle of its download: its progress
// window has not gone meanwhile, and the run completes once it answers.
TYPED_TEST_P(FlashToolRun, ToolBusyForAWhile) {
  flash_tool_run::SetEnv("FLASHSIM_HANG", "progress");
  flash_tool_run::SetEnv("FLASHSIM_HANG_MS", "2000");
  NewButtonClick(this->s());
  ASSERT_TRUE(
      this->TickUntil([&] { return this->LeftTheFlashRows(); }, flash_tool_run::kDownloadTicks))
      << this->Log();
  EXPECT_EQ(this->s().CurrentStage, &NewBoardSequence[3]) << this->Reason();
  EXPECT_EQ(this->s().FlashToolState, FlashToolStatus::Programmed);
  EXPECT_TRUE(this->Logged("not responding")) << this->Log();
  EXPECT_TRUE(this->Logged("result ok")) << this->Log();
  EXPECT_TRUE(this->ToolEnded());
  ExpectTicksWithinOneFlashStep(this->counted);
}

// A board failed by the operator while the tool was busy leaves the tool
// open: the automation goes on with it on the following ticks, between
// boards, and closes it once its download is over.
TYPED_TEST_P(FlashToolRun, LeftoverToolIsTakenToItsEnd) {
  flash_tool_run::SetEnv("FLASHSIM_HANG", "progress");
  flash_tool_run::SetEnv("FLASHSIM_HANG_MS", "2000");
  NewButtonClick(this->s());
  ASSERT_TRUE(this->TickUntil([&] { return this->Logged("not responding"); },
                              flash_tool_run::kDownloadTicks))
      << this->Log();
  FailButtonClick(this->s());
  this->Tick();
  EXPECT_EQ(this->s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(this->s().FlashToolState, FlashToolStatus::Running);
  ASSERT_TRUE(this->TickUntil([&] { return this->s().FlashToolState != FlashToolStatus::Running; },
                              flash_tool_run::kDownloadTicks))
      << this->Log();
  EXPECT_EQ(this->s().FlashToolState, FlashToolStatus::Programmed);
  EXPECT_EQ(this->s().FlashStep, FlashAutomationStep::FindTool);
  EXPECT_TRUE(this->ToolEnded());
  EXPECT_TRUE(this->Logged("\nresponding\n")) << this->Log();
  EXPECT_TRUE(this->Logged("result ok")) << this->Log();
  ExpectTicksWithinOneFlashStep(this->counted);
}

REGISTER_TYPED_TEST_SUITE_P(FlashToolRun, GoodDownload, DownloadWithErrors, MissingImage,
                            ToolThatStopsResponding, ToolBusyForAWhile,
                            LeftoverToolIsTakenToItsEnd);
