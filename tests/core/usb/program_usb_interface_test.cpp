/*
 * Exercises the ProgramUsbInterface stage action against a simulated bus and chip. A typical test
 * builds a station with MakeWith, arranges the simulated unit, calls the action, then checks three
 * places: the station's state, the reports collected by the view, and the chip's EEPROM. The
 * action returns true for a failed board as well as a passed one, so the verdict is read from
 * FailureReports and LinkActive, not from the return value. The last test reaches the action
 * through the stage table instead of calling it directly.
 */
#include <gtest/gtest.h>

#include "stages/stage_actions.h"
#include "support/sim_station_fixture.h"
#include "usb/ftdi_access.h"

using namespace d2xx;

namespace {

class ProgramUsbInterfaceTest : public ::testing::Test, public SimStationFixture {
 protected:
  // Copies the diagnostic lines into a vector so that a test can compare the whole log, order
  // included, with a literal list.
  std::vector<std::string> Log() const {
    return {station->Diag.Lines().begin(), station->Diag.Lines().end()};
  }
  // Matches a complete line, not a part of one, so the expected text must be exact.
  bool HasLine(const std::string& line) const {
    const auto& l = station->Diag.Lines();
    return std::find(l.begin(), l.end(), line) != l.end();
  }
  // Compared as a prefix only, because the report goes on after the reason.
  const std::string kUnable = "Failure reason is: Unable to program FTDI USB chip.\r\n";
};

TEST_F(ProgramUsbInterfaceTest, ProgramsUnitZeroAndLeavesItOpenAsThePort) {
  Station& s = MakeWith(/*is12V=*/false);
  // Values a previous board could have left behind. Each differs from what is expected after the
  // call, so the checks below prove that the action resets them.
  s.BoardStatus.CardSelfTest = 7;
  s.BoardStatus.CardSerialNumber = 55;
  s.BoardStatus.ReplySeen = 1;
  s.StartStep = s.SwitchStep = s.SerialStep = 1;

  EXPECT_TRUE(ProgramUsbInterface(s));

  EXPECT_EQ(s.BoardStatus.CardSelfTest, 0);
  EXPECT_EQ(s.BoardStatus.CardSerialNumber, -13);
  EXPECT_EQ(s.BoardStatus.ReplySeen, 0);
  EXPECT_EQ(s.StartStep + s.SwitchStep + s.SerialStep, 0);
  EXPECT_TRUE(s.Diag.DiagLogEnabled);
  EXPECT_EQ(s.LinkActive, 1);
  EXPECT_NE(s.UsbPort->Handle, nullptr);
  // Programming leaves a live handle without setting IsOpen, so the two members must not be
  // treated as equivalent.
  EXPECT_FALSE(s.UsbPort->IsOpen);
  EXPECT_TRUE(view.FailureReports.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"Programming Generic FTDI USB unit... ", "success"}));

  const SimEeprom& e = world.Unit.Eeprom;
  EXPECT_EQ(e.Writes, 1);
  EXPECT_EQ(e.VendorId, 0x0403);
  EXPECT_EQ(e.ProductId, 0xDE50);
  EXPECT_EQ(e.Manufacturer, "Vostrane");
  EXPECT_EQ(e.ManufacturerId, "VT");
  EXPECT_EQ(e.Description, "Kelpa");
  EXPECT_EQ(e.SerialNumber, "DK0042");
  EXPECT_EQ(e.Record.MaxPower, 80);
  EXPECT_EQ(e.Record.Cbus4, 5);
  // Not re-enumerated: the chip still presents its old identity.
  EXPECT_EQ(world.Unit.ProductId, 0x6001);
  EXPECT_EQ(world.Bus.Calls(FtCall::ResetDevice), 0);
}

TEST_F(ProgramUsbInterfaceTest, RetestBoardIsProgrammedAgainAndPasses) {
  Station& s = MakeWith(false);
  EXPECT_TRUE(ProgramUsbInterface(s));
  s.UsbPort->Close();
  // Plugging in again makes the unit present what its EEPROM holds, so the second run meets
  // product id 0xDE50 where the first met 0x6001.
  world.Bus.Plug(world.Unit);  // re-plugged: now a Kelpa
  EXPECT_EQ(world.Unit.ProductId, 0xDE50);
  EXPECT_TRUE(ProgramUsbInterface(s));
  EXPECT_EQ(world.Unit.Eeprom.Writes, 2);
  EXPECT_TRUE(view.FailureReports.empty());
}

TEST_F(ProgramUsbInterfaceTest, UnitAtPositionZeroIsProgrammedWhicheverItIs) {
  // This unit already carries the Kelpa identity but sits at position one. A selection by identity
  // would write to it instead of to the blank unit at position zero.
  SimFtUnit& second = world.Bus.AddUnit(0x0403, 0xDE50, "Kelpa", "OLD");
  Station& s = MakeWith(false);
  EXPECT_TRUE(ProgramUsbInterface(s));
  EXPECT_EQ(world.Unit.Eeprom.Writes, 1);
  EXPECT_EQ(second.Eeprom.Writes, 0);
}

TEST_F(ProgramUsbInterfaceTest, UnitThatCannotBeOpenedFailsTheBoard) {
  Station& s = MakeWith(false);
  world.Bus.Unplug(world.Unit);
  EXPECT_TRUE(ProgramUsbInterface(s));
  // An ASSERT, since the next line indexes the first report and must not run on an empty list.
  ASSERT_EQ(view.FailureReports.size(), 1u);
  EXPECT_EQ(view.FailureReports[0].substr(0, kUnable.size()), kUnable);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Programming Generic FTDI USB unit... ",
                                             "Device Open failed 2"}));
  EXPECT_FALSE(s.Diag.DiagLogEnabled);
  EXPECT_EQ(s.LinkActive, 0);
}

TEST_F(ProgramUsbInterfaceTest, RefusedProgrammingClosesTheUnitAndFailsTheBoard) {
  Station& s = MakeWith(false);
  // Only the programming call is made to fail, so the unit has been opened by then and the action
  // has a handle to give back.
  world.Bus.FailNext(FtCall::EE_Program, FT_EEPROM_WRITE_FAILED);
  EXPECT_TRUE(ProgramUsbInterface(s));
  ASSERT_EQ(view.FailureReports.size(), 1u);
  EXPECT_EQ(view.FailureReports[0].substr(0, kUnable.size()), kUnable);
  EXPECT_TRUE(HasLine("Failed to Program EEPROM"));
  EXPECT_FALSE(world.Unit.IsOpenByHost());
  EXPECT_EQ(s.UsbPort->Handle, nullptr);
  EXPECT_EQ(s.UsbPort->LastStatus, FT_INVALID_HANDLE);  // the failure report's Close
  EXPECT_EQ(s.LinkActive, 0);
}

// A chip serial the EEPROM cannot hold is refused before the chip is
// touched, so nothing is half-written.
TEST_F(ProgramUsbInterfaceTest, TooLongChipSerialIsRefusedBeforeTheChipIsOpened) {
  // Seventeen characters: "DK-" is 3, the digits 10, and "-XYZ" 4, two over the limit of 15.
  Station& s = MakeWith(false, false, "DK-0123456789-XYZ");
  EXPECT_TRUE(ProgramUsbInterface(s));
  ASSERT_EQ(view.FailureReports.size(), 1u);
  EXPECT_EQ(view.FailureReports[0].substr(0, kUnable.size()), kUnable);
  EXPECT_TRUE(HasLine("EEPROM serial number has 17 characters, the chip holds at most 15"));
  EXPECT_EQ(world.Bus.Calls(FtCall::Open), 0);
  EXPECT_EQ(world.Unit.Eeprom.Writes, 0);
}

TEST_F(ProgramUsbInterfaceTest, ChipKindAgainstPowerArrangement) {
  struct Case {
    FT_DEVICE chip;
    bool is12V;
    const char* failure;  // empty: passes
  };
  // A BM chip passes only as 12 V and a 232R only as USB powered, while a 2232H passes with
  // either.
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
    // A fresh station and bus for each row, separate from the test's own fixture, so reports and
    // link state from one case cannot reach the next.
    SimStationFixture f;
    f.world.Unit.ChipType = c.chip;
    Station& s = f.MakeWith(c.is12V);
    EXPECT_TRUE(ProgramUsbInterface(s));
    // Holds for the mismatched rows too: the chip type is recorded even when the board is failed.
    EXPECT_EQ(s.UsbPort->DeviceType, static_cast<int32_t>(c.chip));
    if (*c.failure) {
      ASSERT_EQ(f.view.FailureReports.size(), 1u);
      const std::string lead = std::string("Failure reason is: ") + c.failure;
      EXPECT_EQ(f.view.FailureReports[0].substr(0, lead.size()), lead);
      EXPECT_EQ(s.LinkActive, 0);
      EXPECT_FALSE(s.Diag.DiagLogEnabled);
      EXPECT_FALSE(f.world.Unit.IsOpenByHost());
    } else {
      EXPECT_TRUE(f.view.FailureReports.empty());
      EXPECT_EQ(s.LinkActive, 1);
      EXPECT_TRUE(s.Diag.DiagLogEnabled);
    }
  }
}

TEST_F(ProgramUsbInterfaceTest, StageRowRunsThroughTheEngine) {
  Station& s = MakeWith(false);
  // Cleared first so that the ASSERT below catches a table that has no row for this action.
  s.CurrentStage = nullptr;
  for (int i = 0; i < kNewBoardRows; ++i) {
    if (NewBoardSequence[i].Action == &ProgramUsbInterface) s.CurrentStage = &NewBoardSequence[i];
  }
  ASSERT_NE(s.CurrentStage, nullptr);
  // Kept before Tick, which moves CurrentStage on.
  const StageEntry* row = s.CurrentStage;
  Tick();
  EXPECT_EQ(s.CurrentStage, row + 1);  // done on its first call
  EXPECT_EQ(world.Unit.Eeprom.Writes, 1);
}

}  // namespace
