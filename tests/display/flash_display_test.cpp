// The Linux window automation driving the stand-in flash tool for real:
// the station's two flash rows and the automation step run on the engine's
// tick, paced at 100 ms as the action timer would, against the tool's
// windows on the accessibility bus. Waits are bounded by ticks, and a
// tick's hold on the tool by the number of automation calls it makes (each
// call has its own time limit), never by the wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "flashtool/flash_tool_paths.h"
#include "platform/ini_file_access.h"
#include "platform/linux/atspi_window_automation.h"
#include "stages/stage_actions.h"
#include "station/report_failure.h"
#include "support/counting_window_automation.h"
#include "support/station_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDownloadFailed =
    "The Firmware could not be loaded onto the unit.\r\n\r\nCheck that leads are correctly "
    "plugged in, and then\r\n";
// The engine ticks the tool's download may take, paced at 100 ms: a
// minute, well above the few seconds the stand-in needs.
constexpr int kDownloadTicks = 600;

class FlashDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("flash_display_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    image = (dir / "KELPA21.a37").string();
    std::ofstream(image) << "S00F00004B454C50413231\n";
    logPath = (dir / "tool.log").string();
    ::setenv("STATION_FLASH_INI", (dir / "FLASHSimple.ini").c_str(), 1);
    ::unsetenv("STATION_FLASH_SETTINGS");
    ::setenv("FLASHSIM_LOG", logPath.c_str(), 1);
    ::setenv("FLASHSIM_STEP_MS", "150", 1);
    ::unsetenv("FLASHSIM_RESULT");
    ::unsetenv("FLASHSIM_HANG");
    ::unsetenv("FLASHSIM_HANG_MS");

    // The automation first: it brings up the accessibility bus the tool
    // joins when it starts.
    ASSERT_TRUE(windows.Available()) << "no accessibility bus";
    f.platform.windows = &counted;
    f.platform.iniFiles = &ini;
    Station& s = f.Make();
    s.FlashTool = FlashToolPathsFromEnvironment();
    s.FlashTool.ProgramPath = FLASHSIM_PATH;
    s.ProductConfigs[1].PartNumber = "DN-2100";
    s.ProductConfigs[1].FirmwarePath = image;
    s.ConfigCount = 2;
    s.SelectedConfig = 1;
  }

  void TearDown() override {
    for (pid_t child : windows.Starter().Children()) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    fs::remove_all(dir);
  }

  Station& s() { return *f.station; }

  // Engine ticks every 100 ms until done() or maxTicks have passed; each
  // tick's automation calls are counted.
  bool TickUntil(const std::function<bool()>& done, int maxTicks) {
    for (int tick = 0; tick < maxTicks; ++tick) {
      f.Tick();
      counted.EndTick();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  bool LeftTheFlashRows() {
    return s().CurrentStage != &NewBoardSequence[1] && s().CurrentStage != &NewBoardSequence[2];
  }

  std::string Log() const {
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The tool's process has ended and been collected, looking up to 200
  // times, 50 ms apart.
  bool ToolEnded() {
    for (int look = 0; look < 200; ++look) {
      windows.Starter().Reap();
      if (windows.Starter().Children().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Reason() const {
    if (f.view.FailureReports.empty()) return "";
    return f.view.FailureReports.back();
  }

  fs::path dir;
  std::string image, logPath;
  AtspiWindowAutomation windows;
  CountingWindowAutomation counted{windows};
  IniFileAccess ini;
  StationFixture f;
};

TEST_F(FlashDisplayTest, GoodDownload) {
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return LeftTheFlashRows(); }, kDownloadTicks)) << Log();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[3]) << Reason();
  EXPECT_TRUE(f.view.FailureReports.empty()) << Reason();
  EXPECT_EQ(s().FlashToolState, 2);
  EXPECT_TRUE(ToolEnded());
  const std::string log = Log();
  EXPECT_NE(log.find("arguments 0"), std::string::npos) << log;
  EXPECT_NE(log.find("settings " + (dir / "FLASHSimpleSettings.sfp").string()), std::string::npos) << log;
  EXPECT_NE(log.find("image " + image + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("result ok"), std::string::npos) << log;
  EXPECT_NE(log.find("exit"), std::string::npos) << log;
  ExpectTicksWithinOneFlashStep(counted);
}

TEST_F(FlashDisplayTest, DownloadWithErrors) {
  ::setenv("FLASHSIM_RESULT", "errors", 1);
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return LeftTheFlashRows(); }, kDownloadTicks)) << Log();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(Reason().find(std::string("Failure reason is: ") + kDownloadFailed), 0u) << Reason();
  EXPECT_EQ(s().FlashToolState, 3);
  EXPECT_TRUE(ToolEnded());
  EXPECT_NE(Log().find("result errors"), std::string::npos);
  ExpectTicksWithinOneFlashStep(counted);
}

TEST_F(FlashDisplayTest, MissingImage) {
  s().ProductConfigs[1].FirmwarePath = (dir / "absent.a37").string();
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return LeftTheFlashRows(); }, kDownloadTicks)) << Log();
  EXPECT_EQ(Reason().find(std::string("Failure reason is: ") + kDownloadFailed), 0u) << Reason();
  EXPECT_NE(Log().find("missing"), std::string::npos);
  EXPECT_TRUE(ToolEnded());
  ExpectTicksWithinOneFlashStep(counted);
}

// The tool stops answering once its progress window shows: every tick
// still returns in bounded time, the row waits, and the operator fails the
// board.
TEST_F(FlashDisplayTest, ToolThatStopsResponding) {
  ::setenv("FLASHSIM_HANG", "progress", 1);
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return Log().find("not responding") != std::string::npos; },
                        kDownloadTicks))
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
  f.Tick();
  counted.EndTick();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(Reason().find("Failure reason is: Board failure detected by operator"), 0u);
  EXPECT_EQ(s().FlashToolState, 1);  // the automation goes on looking
  TickUntil([&] { return false; }, 20);
  ExpectTicksWithinOneFlashStep(counted);
}

// A tool busy for two seconds in the middle of its download: its progress
// window has not gone meanwhile, and the run completes once it answers.
TEST_F(FlashDisplayTest, ToolBusyForAWhile) {
  ::setenv("FLASHSIM_HANG", "progress", 1);
  ::setenv("FLASHSIM_HANG_MS", "2000", 1);
  NewButtonClick(s());
  ASSERT_TRUE(TickUntil([&] { return LeftTheFlashRows(); }, kDownloadTicks)) << Log();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[3]) << Reason();
  EXPECT_EQ(s().FlashToolState, 2);
  const std::string log = Log();
  EXPECT_NE(log.find("not responding"), std::string::npos) << log;
  EXPECT_NE(log.find("result ok"), std::string::npos) << log;
  EXPECT_TRUE(ToolEnded());
  ExpectTicksWithinOneFlashStep(counted);
}

}  // namespace
