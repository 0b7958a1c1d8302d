/*
 * Checks the simulated FTDI bus and the device nodes built on it, without a station or a board.
 * Tests add units to the bus, call the driver functions on them and compare the results with the
 * unit's own state. Bus and nodes share those units, so disabling, unplugging or reprogramming one
 * shows through both. A programmed identity waits in the EEPROM until the unit enumerates again,
 * by replugging or by a node restart. Node calls act on the unit chosen by the last Find, which
 * therefore comes first.
 */
#include "platform/sim/sim_ft_bus.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_device_nodes.h"
#include "usb/program_data.h"

using namespace d2xx;

namespace {

class SimFtBusTest : public ::testing::Test {
 protected:
  // A failed open is recorded but does not stop the test, and the handle returned may then still
  // be null.
  FT_HANDLE OpenAt(int index) {
    FT_HANDLE h = nullptr;
    EXPECT_EQ(bus.FT_Open(index, &h), FT_OK);
    return h;
  }
  std::vector<FT_DEVICE_LIST_INFO_NODE> List() {
    DWORD count = 0;
    EXPECT_EQ(bus.FT_CreateDeviceInfoList(&count), FT_OK);
    // One entry more than counted keeps the array non-empty when no unit is listed. The driver
    // then puts the number it filled into room, and the list is cut to that.
    std::vector<FT_DEVICE_LIST_INFO_NODE> list(count + 1);
    DWORD room = static_cast<DWORD>(list.size());
    EXPECT_EQ(bus.FT_GetDeviceInfoList(list.data(), &room), FT_OK);
    list.resize(room);
    return list;
  }
  FT_STATUS Program(FT_HANDLE h, const char* description, const char* serial) {
    // The product written is 0xDE50, so a unit added as 0x6001 shows by its ID whether the old or
    // the new identity is in force.
    FillProgramData(data, 0x0403, 0xDE50, description, serial);
    return bus.FT_EE_Program(h, &data);
  }

  // The nodes are built on the bus, so the bus is declared first: members are constructed in this
  // order and destroyed in reverse.
  SimFtBus bus;
  SimDeviceNodes nodes{bus};
  FT_PROGRAM_DATA data{};
};

// The new identity shows only once the chip enumerates again.
TEST_F(SimFtBusTest, ProgrammedIdentityAppearsAfterReEnumeration) {
  SimFtUnit& unit = bus.AddUnit(0x0403, 0x6001, "USB Serial");
  FT_HANDLE h = OpenAt(0);
  ASSERT_EQ(Program(h, "Kelpa", "DK7"), FT_OK);
  // A device reset is no enumeration: the list still shows 0x6001 although the EEPROM already
  // holds 0xDE50.
  EXPECT_EQ(bus.FT_ResetDevice(h), FT_OK);
  EXPECT_EQ(List()[0].ID, 0x04036001u);
  EXPECT_EQ(bus.FT_Close(h), FT_OK);

  bus.Unplug(unit);
  EXPECT_TRUE(List().empty());
  bus.Plug(unit);
  const auto list = List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ID, 0x0403DE50u);
  EXPECT_STREQ(list[0].Description, "Kelpa");
  EXPECT_STREQ(list[0].SerialNumber, "DK7");
}

TEST_F(SimFtBusTest, NodeRestartAlsoReEnumeratesAndMakesOldHandlesStale) {
  SimFtUnit& unit = bus.AddUnit(0x0403, 0x6001, "USB Serial");
  FT_HANDLE h = OpenAt(0);
  ASSERT_EQ(Program(h, "Kelpa", "DK7"), FT_OK);
  ASSERT_EQ(nodes.Find(0x0403, 0x6001), NodeFind::Matched);
  nodes.Restart();
  EXPECT_EQ(unit.ProductId, 0xDE50);
  DWORD rx = 0;
  // The restart makes the open handle stale. Calls on it answer FT_IO_ERROR, but closing it still
  // succeeds, so its holder can let go of it and open the unit anew.
  EXPECT_EQ(bus.FT_GetQueueStatus(h, &rx), FT_IO_ERROR);
  EXPECT_EQ(bus.FT_Close(h), FT_OK);
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  EXPECT_EQ(nodes.Find(0x0403, 0x6001), NodeFind::NotFound);
}

TEST_F(SimFtBusTest, DriverRefusesTextsTheChipCannotHold) {
  // The same texts go to two chip types, since the room for them depends on the chip: the BM
  // refuses what the 2232H takes.
  bus.AddUnit(0x0403, 0x6001, "USB Serial", "", FT_DEVICE_BM);
  bus.AddUnit(0x0403, 0x6001, "USB Serial", "", FT_DEVICE_2232H);
  const std::string d40(40, 'D');
  FT_HANDLE small = OpenAt(0);
  FT_HANDLE large = OpenAt(1);
  EXPECT_EQ(Program(small, d40.c_str(), "12345"), FT_INVALID_PARAMETER);  // 8 + 40 + 5 > 48
  EXPECT_EQ(Program(large, d40.c_str(), "12345"), FT_OK);
  // Here the sum is only 8 + 5 + 16 = 29, well within 48, so it is the 16-character serial number
  // itself that is refused.
  EXPECT_EQ(Program(small, "Kelpa", "0123456789ABCDEF"), FT_INVALID_PARAMETER);
  // A refused call must leave the EEPROM unwritten, not just return an error.
  EXPECT_EQ(bus.Units()[0]->Eeprom.Writes, 0);
  EXPECT_EQ(bus.Units()[1]->Eeprom.Writes, 1);
}

TEST_F(SimFtBusTest, FaultInjectionSkipsThenFailsThenRecovers) {
  bus.AddUnit(0x0403, 0x6001, "USB Serial");
  FT_HANDLE h = OpenAt(0);
  bus.FailNext(FtCall::GetStatus, FT_IO_ERROR, /*times=*/2, /*skip=*/1);
  DWORD a, b, c;
  std::vector<FT_STATUS> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(bus.FT_GetStatus(h, &a, &b, &c));
  EXPECT_EQ(seen, (std::vector<FT_STATUS>{FT_OK, FT_IO_ERROR, FT_IO_ERROR, FT_OK}));
  // Calls that fail by injection are counted as well.
  EXPECT_EQ(bus.Calls(FtCall::GetStatus), 4);
}

TEST_F(SimFtBusTest, DroppedUnitComesBackAfterSleeps) {
  SimFtUnit& unit = bus.AddUnit(0x0403, 0xDE50, "Kelpa");
  // The 3 is the number of sleeps until the unit returns: after two it is still off the bus, and
  // the third brings it back.
  bus.Unplug(unit, 3);
  bus.NoteSleep(500);
  bus.NoteSleep(500);
  EXPECT_FALSE(unit.OnBus());
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::NotFound);
  bus.NoteSleep(500);
  EXPECT_TRUE(unit.OnBus());
  EXPECT_EQ(List().size(), 1u);
}

TEST_F(SimFtBusTest, DisabledUnitIsNotListedButItsNodeIsFound) {
  SimFtUnit& unit = bus.AddUnit(0x0403, 0xDE50, "Kelpa");
  unit.Disabled = true;
  EXPECT_TRUE(List().empty());
  // The node search must still see the disabled unit, because enabling it through its node is the
  // way to bring it back to the list.
  ASSERT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  EXPECT_TRUE(nodes.IsDisabled());
  nodes.Enable();
  EXPECT_FALSE(nodes.IsDisabled());
  EXPECT_EQ(List().size(), 1u);
}

TEST_F(SimFtBusTest, DescriptorFailureNodeIsFoundOnlyInTheSecondPass) {
  SimFtUnit& broken = bus.AddUnit(0x0403, 0x6001, "USB Serial");
  broken.DescriptorFailure = true;
  EXPECT_TRUE(List().empty());
  // The search is for 0xDE50 while the broken unit was added as 0x6001: a unit with a descriptor
  // failure is taken whatever ID is asked for, but only if no unit matches.
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::DescriptorFailure);
  EXPECT_EQ(nodes.Selected(), &broken);
  SimFtUnit& board = bus.AddUnit(0x0403, 0xDE50, "Kelpa");
  // The match wins even though the broken unit was added first.
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  EXPECT_EQ(nodes.Selected(), &board);
}

TEST_F(SimFtBusTest, OpenRules) {
  bus.AddUnit(0x0403, 0x6001, "A").OpenElsewhere = true;
  bus.AddUnit(0x0403, 0x6001, "B");
  FT_HANDLE h = nullptr;
  EXPECT_EQ(bus.FT_Open(0, &h), FT_DEVICE_NOT_OPENED);
  // An index past the last unit gives a different status from a unit that exists but is held by
  // another opener.
  EXPECT_EQ(bus.FT_Open(2, &h), FT_DEVICE_NOT_FOUND);
  h = OpenAt(1);
  FT_HANDLE again = nullptr;
  EXPECT_EQ(bus.FT_Open(1, &again), FT_DEVICE_NOT_OPENED);  // one opener at a time
  EXPECT_EQ(List()[1].Flags & FT_FLAGS_OPENED, FT_FLAGS_OPENED);
  EXPECT_EQ(bus.FT_Close(h), FT_OK);
  EXPECT_EQ(bus.FT_Close(h), FT_INVALID_HANDLE);
  EXPECT_EQ(bus.FT_Close(nullptr), FT_INVALID_HANDLE);
}

TEST_F(SimFtBusTest, ListRespectsTheRoomGiven) {
  for (int i = 0; i < 5; ++i) bus.AddUnit(0x0403, 0x6001, "U");
  FT_DEVICE_LIST_INFO_NODE list[3];
  DWORD room = 3;
  // Five units are on the bus but only three entries fit. The call fills those and succeeds
  // instead of writing past the array.
  EXPECT_EQ(bus.FT_GetDeviceInfoList(list, &room), FT_OK);
  EXPECT_EQ(room, 3u);
}

}  // namespace
