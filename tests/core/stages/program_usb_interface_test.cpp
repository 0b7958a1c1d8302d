// The stage "Program the USB Interface" on the simulated bench, with either
// FTDI driver (the loader test program runs these cases on the simulator
// library).
#include "stages/program_usb_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bench_station_fixture.h"
#include "usb/ftdi_access.h"

using namespace d2xx;

namespace {

// GetParam() goes to the bench fixture's constructor, so each case below runs against the bench
// kind of its instantiation. A test arranges the bench and builds the station with MakeWith, calls
// ProgramUsbInterface, then checks three sides: the station's state, what the view was shown, and
// what the simulated board recorded.
class ProgramUsbInterfaceTest : public ::testing::TestWithParam<BenchKind>,
                                public BenchStationFixture {
 protected:
  ProgramUsbInterfaceTest() : BenchStationFixture(GetParam()) {}
  // Copies the log so that a test can compare all of it, which also catches extra lines and a
  // wrong order. The two iterators come from separate calls of Lines(), so this works only while
  // both calls refer to the same container.
  std::vector<std::string> Log() const {
    return {station->Diag.Lines().begin(), station->Diag.Lines().end()};
  }
  // Matches a whole line exactly, for tests that leave the rest of the log open.
  bool HasLine(const std::string& line) const {
    const auto& l = station->Diag.Lines();
    return std::find(l.begin(), l.end(), line) != l.end();
  }
  // Counts the calls that reached the driver; the enum's value is the index into the report's
  // array.
  int Calls(FtCall call) { return bench->Report().Calls[static_cast<int>(call)]; }
  // Only the start of a failure report. Tests cut the report to this length before comparing, so
  // whatever follows the reason is left open.
  const std::string kUnable = "Failure reason is: Unable to program FTDI USB chip.\r\n";
};

TEST_P(ProgramUsbInterfaceTest, ProgramsUnitZeroAndLeavesItOpenAsThePort) {
  Station& s = MakeWith(/*is12V=*/false);
  s.Run.Board.CardSelfTest = 7;
  s.Run.Board.CardSerialNumber = 55;
  s.Run.Board.ReplySeen = 1;

  EXPECT_TRUE(ProgramUsbInterface(s));

  EXPECT_EQ(s.Run.Board.CardSelfTest, 0);
  EXPECT_EQ(s.Run.Board.CardSerialNumber, -13);
  EXPECT_EQ(s.Run.Board.ReplySeen, 0);
  EXPECT_TRUE(s.Diag.DiagLogEnabled);
  EXPECT_EQ(s.LinkActive, 1);
  EXPECT_NE(s.UsbPort->Handle, nullptr);
  EXPECT_FALSE(s.UsbPort->IsOpen);
  EXPECT_TRUE(view.FailureReports.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"Programming Generic FTDI USB unit... ", "success"}));

  const SimBoardReport r = bench->Report();
  EXPECT_TRUE(r.OpenByHost);
  EXPECT_EQ(r.EepromWrites, 1);
  EXPECT_EQ(r.EepromRecord.VendorId, 0x0403);
  EXPECT_EQ(r.EepromRecord.ProductId, 0xDE50);
  EXPECT_STREQ(r.EepromManufacturer, "Vostrane");
  EXPECT_STREQ(r.EepromManufacturerId, "VT");
  EXPECT_STREQ(r.EepromDescription, "Kelpa");
  EXPECT_STREQ(r.EepromSerialNumber, "DK0042");
  EXPECT_EQ(r.EepromRecord.Signature2, 0xFFFFFFFFu);
  EXPECT_EQ(r.EepromRecord.Version, 2u);
  EXPECT_EQ(r.EepromRecord.MaxPower, 80);
  EXPECT_EQ(r.EepromRecord.RemoteWakeup, 1);
  EXPECT_EQ(r.EepromRecord.USBVersion, 0x0110);
  EXPECT_EQ(r.EepromRecord.EndPointSize, 64);
  EXPECT_EQ(r.EepromRecord.Cbus0, 3);
  EXPECT_EQ(r.EepromRecord.Cbus4, 5);
  // Not re-enumerated: the chip still presents its old identity.
  EXPECT_EQ(r.ProductId, 0x6001);
  EXPECT_EQ(r.Calls[static_cast<int>(FtCall::ResetDevice)], 0);
}

TEST_P(ProgramUsbInterfaceTest, RetestBoardIsProgrammedAgainAndPasses) {
  Station& s = MakeWith(false);
  EXPECT_TRUE(ProgramUsbInterface(s));
  // The first run leaves the unit open, so the port is closed before the board is plugged in
  // again.
  s.UsbPort->Close();
  ASSERT_EQ(bench->Plug(0), 0);  // re-plugged: now a Kelpa
  EXPECT_EQ(bench->Report().ProductId, 0xDE50);
  EXPECT_STREQ(bench->Report().Description, "Kelpa");
  EXPECT_TRUE(ProgramUsbInterface(s));
  // The write count carries on across the re-plug: one write from each run.
  EXPECT_EQ(bench->Report().EepromWrites, 2);
  EXPECT_TRUE(view.FailureReports.empty());
}

TEST_P(ProgramUsbInterfaceTest, UnitAtPositionZeroIsProgrammedWhicheverItIs) {
  // The second unit already carries the Kelpa identity and unit 0 does not. A stage that searched
  // by product or description would pick the wrong one; the choice goes by position alone.
  const int second = bench->AddUnit(0x0403, 0xDE50, "Kelpa", "OLD", FT_DEVICE_232R);
  ASSERT_EQ(second, 1);
  Station& s = MakeWith(false);
  EXPECT_TRUE(ProgramUsbInterface(s));
  EXPECT_EQ(bench->Report(0).EepromWrites, 1);
  EXPECT_EQ(bench->Report(second).EepromWrites, 0);
}

TEST_P(ProgramUsbInterfaceTest, UnitThatCannotBeOpenedFailsTheBoard) {
  Station& s = MakeWith(false);
  // The unit is taken away only after the station has been built, so the failure comes from the
  // stage's own attempt to open it.
  ASSERT_EQ(bench->Unplug(0, -1), 0);
  EXPECT_TRUE(ProgramUsbInterface(s));
  ASSERT_EQ(view.FailureReports.size(), 1u);
  EXPECT_EQ(view.FailureReports[0].substr(0, kUnable.size()), kUnable);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Programming Generic FTDI USB unit... ",
                                             "Device Open failed 2"}));
  EXPECT_FALSE(s.Diag.DiagLogEnabled);
  EXPECT_EQ(s.LinkActive, 0);
}

TEST_P(ProgramUsbInterfaceTest, RefusedProgrammingClosesTheUnitAndFailsTheBoard) {
  Station& s = MakeWith(false);
  // Opening still succeeds and only the EEPROM write is refused, so this path has an open unit
  // that it must close again.
  bench->Fail(FtCall::EE_Program, FT_EEPROM_WRITE_FAILED);
  EXPECT_TRUE(ProgramUsbInterface(s));
  ASSERT_EQ(view.FailureReports.size(), 1u);
  EXPECT_EQ(view.FailureReports[0].substr(0, kUnable.size()), kUnable);
  EXPECT_TRUE(HasLine("Failed to Program EEPROM"));
  EXPECT_FALSE(bench->Report().OpenByHost);
  EXPECT_EQ(bench->Report().EepromWrites, 0);
  // With the handle already cleared, the later Close leaves its own status behind. LastStatus
  // therefore no longer shows FT_EEPROM_WRITE_FAILED.
  EXPECT_EQ(s.UsbPort->Handle, nullptr);
  EXPECT_EQ(s.UsbPort->LastStatus, FT_INVALID_HANDLE);  // the failure report's Close
  EXPECT_EQ(s.LinkActive, 0);
}

// A chip serial the EEPROM cannot hold is refused before the chip is
// touched, so nothing is half-written.
TEST_P(ProgramUsbInterfaceTest, TooLongChipSerialIsRefusedBeforeTheChipIsOpened) {
  // 3 + 10 + 4 characters make 17, two more than the 15 allowed.
  Station& s = MakeWith(false, false, "DK-0123456789-XYZ");
  EXPECT_TRUE(ProgramUsbInterface(s));
  ASSERT_EQ(view.FailureReports.size(), 1u);
  EXPECT_EQ(view.FailureReports[0].substr(0, kUnable.size()), kUnable);
  EXPECT_TRUE(HasLine("EEPROM serial number has 17 characters, the chip holds at most 15"));
  EXPECT_EQ(Calls(FtCall::Open), 0);
  EXPECT_EQ(bench->Report().EepromWrites, 0);
}

TEST_P(ProgramUsbInterfaceTest, ChipKindAgainstPowerArrangement) {
  struct Case {
    FT_DEVICE chip;
    bool is12V;
    const char* failure;  // empty: passes
  };
  // A BM chip passes only as 12V, a 232R only as USB powered, and a 2232H passes as either. The
  // failure text names what was found attached, not what the configuration asked for.
  const Case cases[] = {
      {FT_DEVICE_BM, false, "12V Powered device attached\r\n"},
      {FT_DEVICE_232R, true, "USB Powered or Lite device attached\r\n"},
      {FT_DEVICE_BM, true, ""},
      {FT_DEVICE_232R, false, ""},
      {FT_DEVICE_2232H, true, ""},
      {FT_DEVICE_2232H, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.chip) + (c.is12V ? " 12V" : " USB"));
    // Every round starts afresh before its chip type is set. Without this, reports and EEPROM
    // writes would add up and the expected count of 1 would hold only in the first round.
    Renew();
    bench->Set("Unit.ChipType", c.chip);
    Station& s = MakeWith(c.is12V);
    EXPECT_TRUE(ProgramUsbInterface(s));
    EXPECT_EQ(s.UsbPort->DeviceType, static_cast<int32_t>(c.chip));
    // Tests the first character: an empty string means that this pairing is accepted.
    if (*c.failure) {
      ASSERT_EQ(view.FailureReports.size(), 1u);
      const std::string lead = std::string("Failure reason is: ") + c.failure;
      EXPECT_EQ(view.FailureReports[0].substr(0, lead.size()), lead);
      EXPECT_EQ(s.LinkActive, 0);
      EXPECT_FALSE(s.Diag.DiagLogEnabled);
      EXPECT_FALSE(bench->Report().OpenByHost);
    } else {
      EXPECT_TRUE(view.FailureReports.empty());
      EXPECT_EQ(s.LinkActive, 1);
      EXPECT_TRUE(s.Diag.DiagLogEnabled);
      EXPECT_TRUE(bench->Report().OpenByHost);
    }
    // The EEPROM is written whatever the chip kind turns out to be.
    EXPECT_EQ(bench->Report().EepromWrites, 1);
  }
}

TEST_P(ProgramUsbInterfaceTest, StageRowRunsThroughTheEngine) {
  Station& s = MakeWith(false);
  s.CurrentStage = nullptr;
  // Finds the row by its action instead of a fixed index, so adding rows to the table does not
  // break the test. CurrentStage was cleared first, so a missing row shows up as null.
  for (int i = 0; i < kNewBoardRows; ++i) {
    if (NewBoardSequence[i].Action == &ProgramUsbInterface) s.CurrentStage = &NewBoardSequence[i];
  }
  ASSERT_NE(s.CurrentStage, nullptr);
  // Kept before the tick, because the tick itself moves CurrentStage on.
  const StageEntry* row = s.CurrentStage;
  Tick();
  EXPECT_EQ(s.CurrentStage, row + 1);  // done on its first call
  EXPECT_EQ(bench->Report().EepromWrites, 1);
}

INSTANTIATE_BENCH_SUITE(ProgramUsbInterfaceTest);

}  // namespace
