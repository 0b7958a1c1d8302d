#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sim_port_fixture.h"

using ::testing::ElementsAre;
using namespace d2xx;

namespace {

class FtdiOpenTest : public ::testing::Test, public SimPortFixture {};

TEST_F(FtdiOpenTest, OpensMatchingUnitAndLogsItsLinesAligned) {
  AddBoardUnit();
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(port.IsOpen);
  EXPECT_NE(port.Handle, nullptr);
  EXPECT_EQ(port.OpenCount, 1);
  EXPECT_EQ(port.DeviceType, FT_DEVICE_232R);
  EXPECT_STREQ(port.ReportedDescription, "Kelpa");
  EXPECT_STREQ(port.ReportedSerial, "A1");
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB: Unit 0, ID: 0x0403 0xde50",
                                             "    Description: Kelpa",
                                             "      Serial No: A1",
                                             "           Type: Revision 4 (USB Powered)",
                                             "        Latency: 16"}));
  // Line set-up: 9600 baud, 8 bits, one stop bit, no parity, no flow control.
  const SimFtUnit& unit = *bus.Units()[0];
  EXPECT_EQ(unit.BaudRate, 9600u);
  EXPECT_EQ(unit.DataBits, 8);
  EXPECT_EQ(unit.StopBits, 0);
  EXPECT_EQ(unit.Parity, 0);
  EXPECT_EQ(unit.FlowControl, 0);
  EXPECT_EQ(unit.Latency, 16);
  EXPECT_EQ(unit.ChipResets, 1);
  EXPECT_EQ(unit.Purges, 1);
}

TEST_F(FtdiOpenTest, DeviceTypeTexts) {
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(0), "Revison 3 (Original)");
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(5), "Revision 4 (USB Powered)");
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(6), "Not recognised");
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(-1), "Not recognised");
}

TEST_F(FtdiOpenTest, MoreThanHundredUnitsRefusedWithoutListing) {
  for (int i = 0; i < 101; ++i) bus.AddUnit(0x0403, 0xDE50, "Kelpa");
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB: More than 100 (101FTID devices"}));
  EXPECT_EQ(bus.Calls(FtCall::GetDeviceInfoList), 0);
}

TEST_F(FtdiOpenTest, ExactlyHundredUnitsAreListedAndTheLastCanBeTaken) {
  for (int i = 0; i < 99; ++i) bus.AddUnit(0x0403, 0x6001, "Other");
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "LAST");
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(HasLine("USB: Unit 98 Not Kelpa, ID: 0x0403 0x6001"));
  EXPECT_TRUE(HasLine("USB: Unit 99, ID: 0x0403 0xde50"));
  EXPECT_STREQ(port.ReportedSerial, "LAST");
}

TEST_F(FtdiOpenTest, UnitOpenElsewhereIsSkipped) {
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "BUSY").OpenElsewhere = true;
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "FREE");
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Log()[0], "USB: Device 0 not available");
  EXPECT_EQ(Log()[1], "USB: Unit 1, ID: 0x0403 0xde50");
  EXPECT_STREQ(port.ReportedSerial, "FREE");
}

TEST_F(FtdiOpenTest, ForeignUnitLineIsFollowedByAnEmptyLine) {
  bus.AddUnit(0x0403, 0x6001, "USB Serial");
  bus.AddUnit(0x1234, 0xDE50, "Kelpa");  // right product, wrong vendor
  AddBoardUnit().OpenElsewhere = true;
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB: Unit 0 Not Kelpa, ID: 0x0403 0x6001", "",
                                             "USB: Unit 1 Not Kelpa, ID: 0x1234 0xde50", "",
                                             "USB: Device 2 not available", "Kelpa not found"}));
}

TEST_F(FtdiOpenTest, FirstMatchWinsAndLaterUnitsAreNotExamined) {
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "ONE");
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "TWO").OpenElsewhere = true;
  bus.AddUnit(0x0403, 0x6001, "USB Serial");
  ASSERT_TRUE(port.Open());
  EXPECT_STREQ(port.ReportedSerial, "ONE");
  EXPECT_FALSE(HasLine("USB: Device 1 not available"));
  EXPECT_EQ(diag.Lines().size(), 5u);
}

TEST_F(FtdiOpenTest, WantedSerialIsComparedExactly) {
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "abc");
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "ABC");
  std::snprintf(port.WantedSerial, sizeof port.WantedSerial, "ABC");
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Log()[0], "USB: Serial number <abc> not <ABC>");
  EXPECT_STREQ(port.ReportedSerial, "ABC");
}

TEST_F(FtdiOpenTest, VendorIdZeroTakesAnyFreeUnitWithoutNodeChecks) {
  FTDIAccess anyPort{diag, clock, nodes, bus, "Any", 0, 0, 9600};
  bus.AddUnit(0x0403, 0x6001, "USB Serial").OpenElsewhere = true;
  bus.AddUnit(0x1111, 0x2222, "Other", "X9");
  ASSERT_TRUE(anyPort.Open());
  EXPECT_STREQ(anyPort.ReportedSerial, "X9");
  EXPECT_EQ(nodes.Finds, 0);
  EXPECT_FALSE(HasLine("No matching USB Device"));
}

TEST_F(FtdiOpenTest, NoMatchingDeviceNodeStopsBeforeListing) {
  bus.AddUnit(0x0403, 0x6001, "USB Serial");
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"No matching USB Device"}));
  EXPECT_EQ(bus.Calls(FtCall::CreateDeviceInfoList), 0);
}

TEST_F(FtdiOpenTest, DisabledNodeIsEnabledAfterWhichTheUnitOpens) {
  AddBoardUnit().Disabled = true;
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(nodes.Enables, 1);
  EXPECT_EQ(clock.Sleeps, 1);
  EXPECT_EQ(clock.NowMs, 500);
}

TEST_F(FtdiOpenTest, NodeThatStaysDisabledFailsOpen) {
  SimFtUnit& unit = AddBoardUnit();
  unit.Disabled = true;
  unit.EnableRefusals = -1;
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB Device Disabled!"}));
  EXPECT_FALSE(port.IsOpen);
}

TEST_F(FtdiOpenTest, ListErrorsCarryTheStatus) {
  AddBoardUnit();
  bus.FailNext(FtCall::CreateDeviceInfoList, FT_IO_ERROR);
  EXPECT_FALSE(port.Open());
  bus.FailNext(FtCall::GetDeviceInfoList, FT_INSUFFICIENT_RESOURCES);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB: Error 4 getting device count",
                                             "USB: Error 5 getting device list"}));
  EXPECT_EQ(port.LastStatus, FT_INSUFFICIENT_RESOURCES);
}

TEST_F(FtdiOpenTest, OpenFailureIsLoggedWithStatus) {
  AddBoardUnit().OpenRefusal = FT_DEVICE_NOT_OPENED;
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log().back(), "       Open failed 3");
  EXPECT_EQ(port.Handle, nullptr);
  EXPECT_EQ(nodes.Restarts, 0);
}

// FT_Open answering 1 restarts the node on every eighth Open only.
TEST_F(FtdiOpenTest, InvalidHandleOnEveryEighthOpenRestartsTheNode) {
  SimFtUnit& unit = AddBoardUnit();
  unit.OpenRefusal = FT_INVALID_HANDLE;
  unit.RestartCures = false;
  std::vector<int> restartedAt;
  for (int i = 1; i <= 16; ++i) {
    const int before = nodes.Restarts;
    EXPECT_FALSE(port.Open());
    if (nodes.Restarts != before) restartedAt.push_back(port.OpenCount);
  }
  EXPECT_THAT(restartedAt, ElementsAre(7, 15));
}

TEST_F(FtdiOpenTest, SetPortFailingInsideOpenClosesTheUnitAgain) {
  SimFtUnit& unit = AddBoardUnit();
  bus.FailNext(FtCall::SetBaudRate, FT_INVALID_BAUD_RATE);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log()[Log().size() - 2], "SetPort Baud failed 7");
  EXPECT_EQ(Log().back(), "SetPort failed");
  EXPECT_FALSE(port.IsOpen);
  EXPECT_EQ(port.Handle, nullptr);
  EXPECT_FALSE(unit.IsOpenByHost());
  // The unit is free again for the next attempt.
  EXPECT_TRUE(port.Open());
}

TEST_F(FtdiOpenTest, SetPortReportsTheFailingStep) {
  struct Case {
    FtCall call;
    const char* line;
  };
  const Case cases[] = {{FtCall::ResetDevice, "SetPort Reset failed 4"},
                        {FtCall::SetBaudRate, "SetPort Baud failed 4"},
                        {FtCall::SetDataCharacteristics, "SetPort Bits failed 4"},
                        {FtCall::SetFlowControl, "SetPort Flow failed 4"}};
  AddBoardUnit();
  for (const Case& c : cases) {
    SCOPED_TRACE(FtCallName(c.call));
    diag.Clear();
    bus.FailNext(c.call, FT_IO_ERROR);
    EXPECT_FALSE(port.Open());
    EXPECT_TRUE(HasLine(c.line));
    EXPECT_EQ(port.LastStatus, FT_IO_ERROR);
  }
  // SetChars and Purge are not checked.
  bus.FailNext(FtCall::SetChars, FT_IO_ERROR);
  bus.FailNext(FtCall::Purge, FT_IO_ERROR);
  EXPECT_TRUE(port.Open());
}

TEST_F(FtdiOpenTest, OpenWhileOpenClosesFirst) {
  AddBoardUnit();
  ASSERT_TRUE(port.Open());
  diag.Clear();
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Log()[0], "Kelpa Closed");
  EXPECT_EQ(port.OpenCount, 2);
}

TEST_F(FtdiOpenTest, CloseOfNeverOpenedPortLogsAndStaysClosed) {
  port.Close();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Kelpa Closed"}));
  EXPECT_FALSE(port.IsOpen);
  EXPECT_EQ(port.Handle, nullptr);
  EXPECT_EQ(port.LastStatus, FT_INVALID_HANDLE);
}

TEST_F(FtdiOpenTest, DeviceTypeSurvivesClose) {
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "", FT_DEVICE_BM);
  ASSERT_TRUE(port.Open());
  port.Close();
  EXPECT_EQ(port.DeviceType, FT_DEVICE_BM);
}

}  // namespace
