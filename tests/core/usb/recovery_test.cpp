// The recovery ladder as a failed write runs it.
#include <gtest/gtest.h>

#include "support/sim_port_fixture.h"

using namespace d2xx;

namespace {

class RecoveryTest : public ::testing::Test, public SimPortFixture {
 protected:
  // The port as the USB chip stage leaves it: opened by programming, so
  // IsOpen is clear.
  SimFtUnit& ProgrammedBoard() {
    SimFtUnit& unit = AddBoardUnit();
    EXPECT_TRUE(port.ProgramEeprom("Kelpa", "A1"));
    diag.Clear();
    return unit;
  }
  bool WriteSomething() {
    const uint8_t bytes[6] = {0x03, 0xE0, 0x6D, 0, 0, 0};
    return port.Write(bytes, sizeof bytes);
  }
};

TEST_F(RecoveryTest, ChipResetHealsAHungChip) {
  SimFtUnit& unit = ProgrammedBoard();
  unit.Hung = true;
  EXPECT_TRUE(WriteSomething());
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB WR: Get Queue Status on Kelpa failed 4!",
                                             "USB was closed", "FTDI Chip recovery",
                                             "USB: Kelpa Recovery: Reset Device 0/0",
                                             "USB: Kelpa Recovery fixed"}));
  EXPECT_EQ(clock.Sleeps, 0);
  EXPECT_EQ(unit.BytesFromHost, 6u);
}

TEST_F(RecoveryTest, CloseAndOpenHealsWhenTheResetDoesNot) {
  SimFtUnit& unit = ProgrammedBoard();
  unit.Hung = true;
  unit.ResetCuresHang = false;
  // The chip comes back as soon as the port lets go of it.
  bus.OnCall = [&](FtCall call) {
    if (call == FtCall::Close) unit.Hung = false;
  };
  EXPECT_TRUE(WriteSomething());
  EXPECT_TRUE(HasLine("USB: Kelpa Recovery: Reset Device 0/4"));
  EXPECT_TRUE(HasLine("USB: Kelpa Recovery: close & open 0/0"));
  EXPECT_TRUE(port.IsOpen);
  EXPECT_EQ(clock.Sleeps, 0);
}

TEST_F(RecoveryTest, BoardThatStaysOffTheBusFailsAfterFifteenCycles) {
  SimFtUnit& unit = ProgrammedBoard();
  bus.Unplug(unit);
  EXPECT_FALSE(WriteSomething());
  // Fifteen "USB: No Device!" lines show as one: the log drops repeats.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "USB WR: Get Queue Status on Kelpa failed 4!", "USB was closed",
                       "FTDI Chip recovery", "USB: Kelpa Recovery: Reset Device 4/4",
                       "Kelpa Closed", "No matching USB Device", "USB: No Device!",
                       "USB: Recovery Kelpa *** Failed! ***"}));
  EXPECT_EQ(clock.Sleeps, 15);
  EXPECT_EQ(clock.NowMs, 15 * 500);
  EXPECT_EQ(nodes.Finds, 1 + 15);
  EXPECT_EQ(bus.Calls(FtCall::Write), 0);
}

TEST_F(RecoveryTest, BoardThatComesBackIsReopened) {
  SimFtUnit& unit = ProgrammedBoard();
  bus.Unplug(unit, /*afterSleeps=*/4);
  EXPECT_TRUE(WriteSomething());
  EXPECT_EQ(clock.Sleeps, 4);
  EXPECT_TRUE(HasLine("USB: Kelpa Recovery: Opened 0/0"));
  EXPECT_TRUE(port.IsOpen);
  EXPECT_EQ(unit.BytesFromHost, 6u);
}

TEST_F(RecoveryTest, DisabledNodeIsReEnabledInACycleAndOpenedInTheNext) {
  SimFtUnit& unit = ProgrammedBoard();
  unit.Disabled = true;
  unit.EnableRefusals = 1;  // Open's own attempt fails
  EXPECT_TRUE(WriteSomething());
  const std::vector<std::string> log = Log();
  const auto at = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
  };
  EXPECT_LT(at("USB Device Disabled!"), at("USB: Re-enabling Device"));
  EXPECT_LT(at("USB: Re-enabling Device"), at("USB: Kelpa Recovery: Opened 0/0"));
  EXPECT_EQ(log.back(), "USB: Kelpa Recovery fixed");
  EXPECT_EQ(nodes.Enables, 2);
  EXPECT_EQ(clock.Sleeps, 1 + 2);  // Open's wait after enabling, cycles 0 and 1
}

// Present and enabled, but the unit cannot be opened.
class UnopenableTest : public RecoveryTest {
 protected:
  SimFtUnit& Unopenable() {
    SimFtUnit& unit = ProgrammedBoard();
    unit.Hung = true;
    unit.ResetCuresHang = false;
    unit.OpenRefusal = FT_DEVICE_NOT_OPENED;
    restartsAtSleep.clear();
    nodes_restarts_seen = 0;
    bus.OnCall = nullptr;
    clock.OnSleep = [this](int ms) {
      bus.NoteSleep(ms);
      if (nodes.Restarts != nodes_restarts_seen) {
        nodes_restarts_seen = nodes.Restarts;
        restartsAtSleep.push_back(clock.Sleeps);
      }
    };
    return unit;
  }
  std::vector<int> restartsAtSleep;
  int nodes_restarts_seen = 0;
};

TEST_F(UnopenableTest, RestartsOnlyInCycleSevenThenFails) {
  SimFtUnit& unit = Unopenable();
  unit.RestartCures = false;
  EXPECT_FALSE(WriteSomething());
  EXPECT_EQ(nodes.Restarts, 1);
  EXPECT_EQ(CountLine("USB: Resetting Device"), 1);
  // The restart happened between the sleeps of cycles 7 and 8.
  EXPECT_EQ(restartsAtSleep, std::vector<int>{9});
  EXPECT_EQ(clock.Sleeps, 15);
  EXPECT_EQ(Log().back(), "USB: Recovery Kelpa *** Failed! ***");
}

TEST_F(UnopenableTest, RestartInCycleSevenLetsCycleEightOpen) {
  Unopenable();
  EXPECT_TRUE(WriteSomething());
  EXPECT_EQ(nodes.Restarts, 1);
  EXPECT_EQ(clock.Sleeps, 9);
  EXPECT_EQ(Log().back(), "USB: Kelpa Recovery fixed");
}

// A node that enumerated without ids is taken as the board's so that the
// ladder can restart it; the port keeps looking for its own ids, so the
// board is found once it enumerates properly.
TEST_F(RecoveryTest, DescriptorFailureNodeIsRestartedAndTheBoardFoundByItsIds) {
  SimFtUnit& unit = ProgrammedBoard();
  unit.DescriptorFailure = true;
  EXPECT_TRUE(WriteSomething());
  EXPECT_EQ(port.DeviceNode->VendorId, 0x0403);
  EXPECT_EQ(port.DeviceNode->ProductId, 0xDE50);
  EXPECT_EQ(CountLine("USB: Resetting Device"), 1);
  EXPECT_TRUE(HasLine("Kelpa not found"));
  EXPECT_EQ(Log().back(), "USB: Kelpa Recovery fixed");

  // Later: the board drops out and comes back; Open still finds it.
  port.Close();
  bus.Unplug(unit);
  bus.Plug(unit);
  EXPECT_TRUE(port.Open());
}

}  // namespace
