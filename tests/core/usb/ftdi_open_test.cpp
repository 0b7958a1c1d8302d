/*
 * Runs FTDIAccess::Open against an in-process bus and checks which unit it takes and what it logs
 * on the way. A test puts units on the bus, opens the port, then reads the port's members, the log
 * and the call counters. The order of AddUnit calls matters, because units are numbered from 0 in
 * that order and Open takes the first one that fits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sim_port_fixture.h"

using ::testing::ElementsAre;
using namespace d2xx;

namespace {

class FtdiOpenTest : public ::testing::Test, public SimPortFixture {};

TEST_F(FtdiOpenTest, DeviceTypeTexts) {
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(0), "Revison 3 (Original)");
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(5), "Revision 4 (USB Powered)");
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(6), "Not recognised");
  EXPECT_STREQ(FTDIAccess::DeviceTypeText(-1), "Not recognised");
}

// The count is checked before the list is requested, so 101 units cost no GetDeviceInfoList call.
TEST_F(FtdiOpenTest, MoreThanHundredUnitsRefusedWithoutListing) {
  for (int i = 0; i < 101; ++i) bus.AddUnit(0x0403, 0xDE50, "Kelpa");
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB: More than 100 (101FTID devices"}));
  EXPECT_EQ(bus.Calls(FtCall::GetDeviceInfoList), 0);
}

// The 99 foreign units take indexes 0 to 98, which leaves the board at 99, the highest index the
// limit allows.
TEST_F(FtdiOpenTest, ExactlyHundredUnitsAreListedAndTheLastCanBeTaken) {
  for (int i = 0; i < 99; ++i) bus.AddUnit(0x0403, 0x6001, "Other");
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "LAST");
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(HasLine("USB: Unit 98 Not Kelpa, ID: 0x0403 0x6001"));
  EXPECT_TRUE(HasLine("USB: Unit 99, ID: 0x0403 0xde50"));
  EXPECT_STREQ(port.ReportedSerial, "LAST");
}

// Three units are passed over for different reasons: wrong product, wrong vendor, and in use
// elsewhere. Only the two id mismatches are followed by an empty line.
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
  // Five lines describe the unit taken; a line about unit 1 or 2 would raise the count.
  EXPECT_EQ(diag.Lines().size(), 5u);
}

TEST_F(FtdiOpenTest, WantedSerialIsComparedExactly) {
  // Differs from the wanted serial in case only, so a comparison ignoring case would stop here.
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "abc");
  bus.AddUnit(0x0403, 0xDE50, "Kelpa", "ABC");
  std::snprintf(port.WantedSerial, sizeof port.WantedSerial, "ABC");
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Log()[0], "USB: Serial number <abc> not <ABC>");
  EXPECT_STREQ(port.ReportedSerial, "ABC");
}

// Without a vendor id there is no node to look for, hence no Finds; being in use still rules a
// unit out.
TEST_F(FtdiOpenTest, VendorIdZeroTakesAnyFreeUnitWithoutNodeChecks) {
  FTDIAccess anyPort{diag, clock, nodes, bus, "Any", 0, 0, 9600};
  bus.AddUnit(0x0403, 0x6001, "USB Serial").OpenElsewhere = true;
  bus.AddUnit(0x1111, 0x2222, "Other", "X9");
  ASSERT_TRUE(anyPort.Open());
  EXPECT_STREQ(anyPort.ReportedSerial, "X9");
  EXPECT_EQ(nodes.Finds, 0);
  EXPECT_FALSE(HasLine("No matching USB Device"));
}

// FT_Open answering 1 restarts the node on every eighth Open only.
TEST_F(FtdiOpenTest, InvalidHandleOnEveryEighthOpenRestartsTheNode) {
  SimFtUnit& unit = AddBoardUnit();
  unit.OpenRefusal = FT_INVALID_HANDLE;
  // Keeps the unit refusing after a restart, so that all sixteen calls fail and the second restart
  // can be seen.
  unit.RestartCures = false;
  std::vector<int> restartedAt;
  for (int i = 1; i <= 16; ++i) {
    const int before = nodes.Restarts;
    EXPECT_FALSE(port.Open());
    if (nodes.Restarts != before) restartedAt.push_back(port.OpenCount);
  }
  // Both counts leave 7 when divided by 8; the other fourteen calls leave the node alone.
  EXPECT_THAT(restartedAt, ElementsAre(7, 15));
}

}  // namespace
