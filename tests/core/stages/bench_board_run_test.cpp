// A whole retest run, from the USB chip stage to the last row, on the
// simulated board with either FTDI driver (the loader test program runs
// these cases on the simulator library): the chip is programmed, the board
// identified and tested over the link, and numbered from the file.
#include <gtest/gtest.h>

#include <string>

#include "stages/program_usb_interface.h"
#include "support/bench_station_fixture.h"
#include "support/scripted_exclusive_files.h"
#include "support/serial_station_fixture.h"
#include "support/temp_dir.h"

namespace {

class BenchBoardRunTest : public ::testing::TestWithParam<BenchKind>, public BenchStationFixture {
 protected:
  BenchBoardRunTest() : BenchStationFixture(GetParam()) { platform.exclusiveFiles = &files; }

  // The station on the retest table's USB chip row, the serial number file
  // holding numbers 1 to 123.
  void SetUp() override {
    Station& s = MakeWith(/*is12V=*/false);
    s.SerialFilePath = dir.Write("Serial.csv", SerialRecords(1, 123));
    s.RetestMode = 1;
    s.CurrentStage = &RetestSequence[1];
    s.LastStage = &RetestSequence[kRetestRows - 1];
    s.StageElapsedMs = 0;
    s.NextPressed = 0;
    ASSERT_EQ(s.CurrentStage->Action, &ProgramUsbInterface);
  }

  // The link timer's poll and the action timer's tick until the run ends on
  // the last row or in a failure; false when it does neither.
  bool RunToTheEnd() {
    for (int i = 0; i < 1000; ++i) {
      if (station->CurrentStage == &RetestSequence[kRetestRows - 1] || Failed()) return true;
      LinkTick();
      Tick();
    }
    return false;
  }
  bool Failed() const { return !view.FailureReports.empty(); }
  std::string FileBytes() const { return TempDir::Read(station->SerialFilePath); }

  TempDir dir;
  ScriptedExclusiveFiles files;
};

TEST_P(BenchBoardRunTest, HealthyBoardPassesAndIsNumberedFromTheFile) {
  ASSERT_TRUE(RunToTheEnd());
  ASSERT_FALSE(Failed()) << view.FailureReports.back();
  EXPECT_EQ(view.PassedShown, 1);
  EXPECT_EQ(view.Comment, "Kelpa board finished. S/W version 3.1.0.12.");
  EXPECT_EQ(FileBytes(), SerialRecords(1, 123) + SerialRecord(124, "DK-1", "14/12/26"));
  EXPECT_EQ(station->LinkActive, 0);
  EXPECT_TRUE(files.AllReleased());

  const SimBoardReport r = bench->Report();
  EXPECT_EQ(r.EepromWrites, 1);
  EXPECT_STREQ(r.EepromSerialNumber, "DK0042");
  EXPECT_EQ(r.LinkChecksReceived, 20500);
  EXPECT_EQ(r.EchoesSent, 20500);
  EXPECT_EQ(r.SerialWrites, 1);
  EXPECT_EQ(r.BoardSerialNumber, 124);
  EXPECT_EQ(r.UnknownReceived, 0);
  EXPECT_FALSE(r.OpenByHost);  // finishing up closed the port
}

TEST_P(BenchBoardRunTest, FailedSelfTestRunsEveryTestButGetsNoNumber) {
  bench->Set("Values.SelfTest", 0x12);
  ASSERT_TRUE(RunToTheEnd());
  ASSERT_TRUE(Failed());
  EXPECT_NE(view.FailureReports.back().find("  - Memory fail"), std::string::npos)
      << view.FailureReports.back();
  EXPECT_EQ(station->Run.Board.LinkCheckExpected, 20500) << "the link test still ran";
  EXPECT_EQ(FileBytes(), SerialRecords(1, 123));
  EXPECT_EQ(bench->Report().SerialWrites, 0);
  EXPECT_EQ(view.PassedShown, 0);
  EXPECT_FALSE(bench->Report().OpenByHost);
}

INSTANTIATE_BENCH_SUITE(BenchBoardRunTest);

}  // namespace
