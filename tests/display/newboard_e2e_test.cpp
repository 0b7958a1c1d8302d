// A new board from the operator's clicks to the verdict, on the station
// program's own backends for --board=sim: the real windows, the Linux
// window automation driving the stand-in flash tool over the accessibility
// bus, the simulated bench behind the USB chip stage, and the data files,
// registry file and flash tool files on disk. The test clicks, answers and
// watches, and steps the main window's timers itself: at the action
// timer's 100 ms pace while the stand-in (a program of its own, working in
// real time) is open or being driven, as fast as the machine goes
// otherwise. Waits are bounded by ticks, not by the wall clock.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/backends.h"
#include "flashtool/flash_tool_windows.h"
#include "gui/main_form.h"
#include "gui/passed_form.h"
#include "gui/reject_form.h"
#include "gui/station_windows.h"
#include "platform/ini_file_access.h"
#include "platform/linux/atspi_window_automation.h"
#include "sequence/engine.h"
#include "sim/simulated_bench.h"
#include "station/station.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kToolStepMs = 150;  // one stage of the stand-in's download
// Bounds on each phase in engine ticks; a normal run takes some tens.
constexpr int kToolShowsTicks = 300;
constexpr int kPhaseTicks = 900;

constexpr const char* kTagLine = "Write the failure reason on a reject tag and attach to the board";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class NewBoardE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir = tmp.File("data");
    fs::copy(DEMO_DIR, dataDir);
    fs::create_directories(tmp.File("xdg"));
    flashDir = tmp.File("flash");
    settingsPath = flashDir + "/FLASHSimpleSettings.sfp";
    toolLog = tmp.File("tool.log");
    ::setenv("XDG_CONFIG_HOME", tmp.File("xdg").c_str(), 1);
    ::setenv("STATION_FLASH_INI", (flashDir + "/FLASHSimple.ini").c_str(), 1);
    ::setenv("STATION_FLASH_SETTINGS", settingsPath.c_str(), 1);
    ::unsetenv("STATION_FLASH_PROGRAM");  // the stand-in beside the program
    ::setenv("FLASHSIM_LOG", toolLog.c_str(), 1);
    ::setenv("FLASHSIM_STEP_MS", std::to_string(kToolStepMs).c_str(), 1);
    for (const char* name : {"FLASHSIM_RESULT", "FLASHSIM_HANG", "FLASHSIM_HANG_MS"}) {
      ::unsetenv(name);
    }
    serialBefore = ReadAll(dataDir + "/Serial.csv");

    backends = MakeBackends(BoardChoice::Sim);
    ASSERT_TRUE(backends->simBench);
    automation = dynamic_cast<AtspiWindowAutomation*>(backends->windows.get());
    ASSERT_NE(automation, nullptr);
    ASSERT_TRUE(automation->Available()) << "no accessibility bus";

    windows = std::make_unique<StationWindows>(backends->AsPlatform());
    auto failure = windows->Create({tmp.File("station"), {dataDir}});
    ASSERT_FALSE(failure) << failure->Text;
    AttachStation(*backends, S(), BoardChoice::Sim, FLASHSIM_DIR);
    Main().SetMessageBoxHookForTesting(
        [this](const std::string& text, const std::string&, MessageButtons buttons) {
          boxes.push_back(text);
          return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
        });
    // The operator reads the Failed notice's report and closes it.
    QObject::connect(&failedWatch, &QTimer::timeout, [this] {
      auto* failed = qobject_cast<TRejectForm*>(QApplication::activeModalWidget());
      if (!failed || !failed->isVisible()) return;
      reports.push_back(Find<QPlainTextEdit>("Progress")->toPlainText().toStdString());
      QTest::mouseClick(failed->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    });
    failedWatch.start(20);
    Main().DriveTicksByHandForTesting();
    Main().show();
  }

  void TearDown() override {
    failedWatch.stop();
    bool leftRunning = false;
    if (automation) {
      for (pid_t child : automation->Starter().Children()) {
        leftRunning = true;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
      }
    }
    windows.reset();
    backends.reset();
    EXPECT_FALSE(leftRunning) << "a flash tool process was still running";
  }

  Station& S() { return windows->GetStation(); }
  TMainForm& Main() { return windows->MainForm(); }
  template <class T>
  T* Find(const char* name) {
    return Main().findChild<T*>(name);
  }
  QString Text(const char* label) { return Find<QLabel>(label)->text(); }
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }

  void Choose(const QString& partNumber) {
    auto* list = Find<QComboBox>("SelConfig");
    const int index = list->findText(partNumber);
    ASSERT_GE(index, 0) << partNumber.toStdString();
    list->setCurrentIndex(index);
    emit list->activated(index);
  }

  // Steps the station until done() or maxTicks ticks have passed.
  bool StepUntil(const std::function<bool()>& done, int maxTicks) {
    for (int tick = 0;; ++tick) {
      QCoreApplication::processEvents();
      if (done()) return true;
      if (tick == maxTicks) return false;
      Main().StepForTesting();
      if (ToolRunning() || S().FlashToolState == FlashToolStatus::Running) {
        QTest::qWait(TMainForm::kActionTimerMs);
      }
    }
  }
  bool AtRow(int row) { return S().CurrentStage == &NewBoardSequence[row]; }
  bool Failed() { return !reports.empty(); }

  // The stand-in's main window, seen over the accessibility bus as the
  // station sees it.
  bool ToolWindowShown() {
    bool found = false;
    automation->EnumTopLevel([&](WindowHandle w) {
      found = WindowTextMatches(automation->GetText(w, kWindowTextChars), "FLASHSimple *");
      return !found;
    });
    return found;
  }
  bool ToolRunning() { return !automation->Starter().Children().empty(); }
  // Looks up to 200 times, 50 ms apart.
  bool ToolEnded() {
    for (int look = 0; look < 200; ++look) {
      if (!ToolRunning()) return true;
      QTest::qWait(50);
    }
    return false;
  }

  std::string ToolLog() { return ReadAll(toolLog); }
  std::string ImageInSettings() {
    IniFileAccess ini;
    return ini.ReadString(settingsPath, "SETTINGS", "FLASHFile", "");
  }

  // Program clicked with the variant chosen; the stand-in shows up and is
  // driven through its download until the row asking for Next, or a
  // failure.
  void ProgramThroughTheFlashRows(const QString& partNumber) {
    reports.clear();  // an earlier board's
    Choose(partNumber);
    Click("NewButton");
    ASSERT_TRUE(StepUntil([&] { return (ToolRunning() && ToolWindowShown()) || Failed(); },
                          kToolShowsTicks))
        << ToolLog();
    ASSERT_FALSE(Failed()) << reports.back();
    ASSERT_TRUE(StepUntil([&] { return !AtRow(1) && !AtRow(2); }, kPhaseTicks)) << ToolLog();
  }

  // The Failed notice's report as the operator reads it in the main window.
  static std::string Report(const std::string& reason) {
    return "Failure reason is: " + reason + kTagLine;
  }

  TempDir tmp;
  std::string dataDir, flashDir, settingsPath, toolLog, serialBefore;
  std::unique_ptr<Backends> backends;
  AtspiWindowAutomation* automation = nullptr;
  std::unique_ptr<StationWindows> windows;
  QTimer failedWatch;
  std::vector<std::string> reports;
  std::vector<std::string> boxes;
};

TEST_F(NewBoardE2ETest, UsbPoweredBoardIsProgrammedTestedAndNumbered) {
  ASSERT_NO_FATAL_FAILURE(ProgramThroughTheFlashRows("DN-2010"));
  ASSERT_TRUE(AtRow(3)) << (Failed() ? reports.back() : ToolLog());

  // The tool programmed the variant's image and was closed.
  EXPECT_EQ(S().FlashToolState, FlashToolStatus::Programmed);
  EXPECT_EQ(ImageInSettings(), S().Selected().FirmwarePath);
  EXPECT_TRUE(fs::equivalent(ImageInSettings(), dataDir + "/kelpausb.a37"));
  const std::string log = ToolLog();
  EXPECT_NE(log.find("arguments 0"), std::string::npos) << log;
  EXPECT_NE(log.find("image " + S().Selected().FirmwarePath + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("result ok"), std::string::npos) << log;
  EXPECT_NE(log.find("exit"), std::string::npos) << log;
  EXPECT_TRUE(ToolEnded());

  // The operator removes the programming lead and clicks Next.
  EXPECT_EQ(Text("Comment"), QString("Start & test the board"));
  EXPECT_TRUE(Find<QPlainTextEdit>("Progress")
                  ->toPlainText()
                  .startsWith("1. Remove the programming lead.\n"));
  ASSERT_TRUE(Find<QPushButton>("NextButton")->isEnabled());
  Click("NextButton");
  ASSERT_TRUE(StepUntil([&] { return AtRow(12) || Failed(); }, kPhaseTicks));
  ASSERT_FALSE(Failed()) << reports.back();

  // Passed: the notice, the result line, the number on the panel, in the
  // file and in this PC's registry file.
  TPassedForm* passed = windows->PassedForm();
  EXPECT_TRUE(passed->isVisible());
  EXPECT_EQ(passed->findChild<QLabel*>("Label")->text(), QString("Board has passed all tests"));
  EXPECT_EQ(Text("Comment"), QString("Kelpa board finished. S/W version 3.1.0.12."));
  EXPECT_EQ(Text("SerNo"), QString("000005"));
  EXPECT_EQ(Find<QLabel>("SerNo")->palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_EQ(Find<QLabel>("SerNo")->toolTip(), QString("serial number written to card"));
  EXPECT_EQ(Text("LastSerNo"), QString("000005"));
  const std::string serial = ReadAll(dataDir + "/Serial.csv");
  ASSERT_EQ(serial.compare(0, serialBefore.size(), serialBefore), 0) << serial;
  const std::string added = serial.substr(serialBefore.size());
  EXPECT_TRUE(std::regex_match(added, std::regex("000005,\\d\\d.\\d\\d.\\d\\d,DN-2010\r?\n")))
      << added;
  const std::string registry = ReadAll(tmp.File("xdg") + "/dornick-station/registry.ini");
  EXPECT_NE(registry.find("SerialNumber=000005"), std::string::npos) << registry;
  EXPECT_EQ(backends->simBench->Board.Values.SerialNumber, 5);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // Next: back to the first row for the next board.
  Click("NextButton");
  ASSERT_TRUE(StepUntil([&] { return AtRow(0); }, kPhaseTicks));
  EXPECT_FALSE(passed->isVisible());
  EXPECT_TRUE(Find<QPushButton>("NewButton")->isVisible());
  EXPECT_EQ(Text("SerNo"), QString("Auto"));
  EXPECT_TRUE(reports.empty());
}

// The bench holds a USB-powered board: a 12 V variant gets its own image
// downloaded, then the USB chip tells the two apart.
TEST_F(NewBoardE2ETest, TwelveVoltVariantOnTheUsbPoweredBenchFailsAtTheChipCheck) {
  ASSERT_NO_FATAL_FAILURE(ProgramThroughTheFlashRows("DN-2012"));
  ASSERT_TRUE(AtRow(3)) << (Failed() ? reports.back() : ToolLog());
  EXPECT_TRUE(fs::equivalent(ImageInSettings(), dataDir + "/kelpa12v.a37"));
  EXPECT_TRUE(ToolEnded());
  Click("NextButton");
  ASSERT_TRUE(StepUntil([&] { return Failed(); }, kPhaseTicks));
  EXPECT_EQ(reports.back(), Report("USB Powered or Lite device attached\n"));
  ASSERT_TRUE(StepUntil([&] { return AtRow(0); }, kPhaseTicks));
  EXPECT_EQ(ReadAll(dataDir + "/Serial.csv"), serialBefore);
}

TEST_F(NewBoardE2ETest, LiteVariantFailsWithoutStartingTheTool) {
  Choose("DN-2030");
  Click("NewButton");
  ASSERT_TRUE(StepUntil([&] { return Failed(); }, kPhaseTicks));
  EXPECT_EQ(reports.back(), Report("Can't program Dornick Lite\n"));
  ASSERT_TRUE(StepUntil([&] { return AtRow(0); }, kPhaseTicks));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_TRUE(automation->Starter().Children().empty());
  EXPECT_FALSE(fs::exists(toolLog));
  EXPECT_FALSE(fs::exists(settingsPath));
  EXPECT_EQ(S().FlashToolState, FlashToolStatus::NotStarted);
  EXPECT_TRUE(Find<QPushButton>("NewButton")->isVisible());
}

TEST_F(NewBoardE2ETest, ToolReportingErrorsFailsTheBoardAndTheNextAttemptGetsThrough) {
  ::setenv("FLASHSIM_RESULT", "errors", 1);
  ASSERT_NO_FATAL_FAILURE(ProgramThroughTheFlashRows("DN-2010"));
  ASSERT_TRUE(Failed());
  EXPECT_EQ(reports.back(),
            Report("The Firmware could not be loaded onto the unit.\n\nCheck that leads are "
                   "correctly plugged in, and then\n"));
  EXPECT_EQ(S().FlashToolState, FlashToolStatus::Failed);
  EXPECT_NE(ToolLog().find("result errors"), std::string::npos) << ToolLog();
  EXPECT_TRUE(ToolEnded());
  ASSERT_TRUE(StepUntil([&] { return AtRow(0); }, kPhaseTicks));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(ReadAll(dataDir + "/Serial.csv"), serialBefore);
  EXPECT_EQ(backends->simBench->Board.Values.SerialNumber, -1);

  // The next attempt, with the tool working again, starts a fresh tool and
  // gets through.
  ::unsetenv("FLASHSIM_RESULT");
  ASSERT_NO_FATAL_FAILURE(ProgramThroughTheFlashRows("DN-2010"));
  ASSERT_TRUE(AtRow(3)) << reports.back();
  EXPECT_EQ(S().FlashToolState, FlashToolStatus::Programmed);
  EXPECT_TRUE(ToolEnded());
}

// A board abandoned during its download leaves the stand-in open. The next
// board is not failed for it and nobody is asked: the station closes the
// earlier tool itself and programs the board with a fresh one.
TEST_F(NewBoardE2ETest, LeftoverToolIsClosedByTheStationAndTheNextBoardProgrammed) {
  ::setenv("FLASHSIM_STEP_MS", "60000", 1);  // a download that outlasts the board
  Choose("DN-2010");
  Click("NewButton");
  ASSERT_TRUE(
      StepUntil([&] { return ToolRunning() && ToolWindowShown() && AtRow(2); }, kToolShowsTicks))
      << ToolLog();
  Click("FailButton");
  ASSERT_TRUE(StepUntil([&] { return AtRow(0); }, kPhaseTicks));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.back(), Report("Board failure detected by operator\n"));
  ASSERT_TRUE(ToolRunning());  // left open

  ::setenv("FLASHSIM_STEP_MS", std::to_string(kToolStepMs).c_str(), 1);
  reports.clear();
  Click("NewButton");
  ASSERT_TRUE(StepUntil([&] { return AtRow(3) || Failed(); }, kPhaseTicks)) << ToolLog();
  EXPECT_FALSE(Failed()) << reports.back();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(S().FlashToolState, FlashToolStatus::Programmed);
  EXPECT_TRUE(ToolEnded());
  // Two tools ran one after the other, the first closed before the second
  // started, and the second programmed the variant's image.
  const std::string log = ToolLog();
  const std::regex started("started pid");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(log.begin(), log.end(), started), std::sregex_iterator()),
      2)
      << log;
  const size_t firstExit = log.find("exit");
  ASSERT_NE(firstExit, std::string::npos) << log;
  EXPECT_LT(firstExit, log.rfind("started pid")) << log;
  EXPECT_NE(log.find("result ok"), std::string::npos) << log;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
