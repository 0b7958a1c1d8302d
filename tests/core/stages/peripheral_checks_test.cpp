#include <gtest/gtest.h>

#include "stages/manual_switch_check.h"
#include "support/link_station_fixture.h"

namespace {
constexpr int kCcTalkRow = 8;
constexpr int kMeterRow = 9;
// This row is counted in RetestSequence, the two above in NewBoardSequence, so each goes with its
// own placing call.
constexpr int kSwitchRow = 7;  // retest table

const Frame kAcceptors{link_code::Enquiry, 104};
const Frame kDispensers{link_code::Enquiry, 105};
const Frame kMeter{link_code::Enquiry, 106};
const Frame kSwitches{link_code::Enquiry, 110};

class PeripheralTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Station& st = f.MakeLinked();
    f.board.Healthy();
    st.Run.Board.AcceptorCount = 0;
    st.Run.Board.DispenserCount = 0;
  }
  Station& s() { return *f.station; }
  void ExpectFailure(const std::string& reason) {
    ASSERT_TRUE(f.Failed());
    EXPECT_EQ(f.FailureText().rfind(Reason(reason), 0), 0u) << f.FailureText();
  }
  LinkStationFixture f;
};

TEST_F(PeripheralTest, CcTalkPassesOnceBothCountsAreInAndArmsTheMeterCheck) {
  f.PlaceOnNewBoardRow(kCcTalkRow);
  s().Run.Board.MeterStatus = 0;
  EXPECT_EQ(f.StepUntilLeft(&NewBoardSequence[kCcTalkRow], 10), 2);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.port->Writes, (std::vector<std::vector<Frame>>{{kAcceptors, kDispensers}}));
  EXPECT_EQ(s().Run.Board.MeterStatus, 1);
  EXPECT_TRUE(f.LogHas("Look for meter"));
}

// The counts the board answers with, and the reason expected when at least one of them stays zero.
struct CcTalkCase {
  int32_t acceptors, dispensers;
  const char* reason;
};

class CcTalkTimeoutTest : public PeripheralTest,
                          public ::testing::WithParamInterface<CcTalkCase> {};

TEST_P(CcTalkTimeoutTest, FailsAfter3100MsNamingWhatIsMissing) {
  f.board.Answers[link_code::AcceptorCount] = GetParam().acceptors;
  f.board.Answers[link_code::DispenserCount] = GetParam().dispensers;
  f.PlaceOnNewBoardRow(kCcTalkRow);
  // Ticks are 100 ms apart, so 31 of them reach 3100 ms without exceeding it, and the next one
  // fails the board.
  f.Step(31);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.port->Writes.size(), 31u);  // asked again on every tick
  f.Step();
  ExpectFailure(GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, CcTalkTimeoutTest,
                         ::testing::Values(CcTalkCase{1, 0, "No hopper\r\n"},
                                           CcTalkCase{0, 1, "No acceptor\r\n"},
                                           CcTalkCase{0, 0, "No cctalk peripherals\r\n"}));

TEST_F(PeripheralTest, MeterFoundOnAnyStatusButOne) {
  s().Run.Board.MeterStatus = 1;
  f.board.Answers[link_code::MeterStatus] = 0;
  f.PlaceOnNewBoardRow(kMeterRow);
  EXPECT_EQ(f.StepUntilLeft(&NewBoardSequence[kMeterRow], 10), 2);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.port->Writes, (std::vector<std::vector<Frame>>{{kMeter}}));
  EXPECT_TRUE(f.LogHas("Meter found"));
}

TEST_F(PeripheralTest, NoMeterFailsAfter20100Ms) {
  s().Run.Board.MeterStatus = 1;
  f.board.Answers[link_code::MeterStatus] = 1;
  f.PlaceOnNewBoardRow(kMeterRow);
  f.Step(201);
  EXPECT_FALSE(f.Failed());
  f.Step();
  ExpectFailure("No Serial Meter\r\n");
  EXPECT_FALSE(f.LogHas("Meter found"));
}

TEST_F(PeripheralTest, FullUnitSkipsTheSwitchCheck) {
  s().Run.Board.Checksum = 0x1234;
  s().Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::NotAsked;
  f.PlaceOnRetestRow(kSwitchRow);
  EXPECT_EQ(f.StepUntilLeft(&RetestSequence[kSwitchRow], 5), 1);
  EXPECT_TRUE(f.port->Writes.empty());
  EXPECT_EQ(s().Run.Units.Of<SwitchCheckState>().Step, SwitchCheckStep::NotAsked);
}

TEST_F(PeripheralTest, LiteUnitWalksTheOperatorThroughBothSwitches) {
  const std::string press1 = "Press Switch 1\r\nClick on Failed if that doesn't work";
  const std::string press2 =
      "Release switch 1 & Press switch 2\r\nClick on Failed if that doesn't work";
  const std::string release2 = "Release switch 2\r\nClick on Failed if that doesn't work";
  s().Run.Board.Checksum = kLiteChecksum;
  s().Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::NotAsked;
  f.board.Answers.erase(link_code::Switches);  // readings set by hand below
  f.PlaceOnRetestRow(kSwitchRow);
  const StageEntry* row = &RetestSequence[kSwitchRow];

  // The reading each call sees (the first call shows the first text whatever it is).
  const int32_t readings[] = {3, 0, 1, 1, 3, 2, 0};
  const std::string shown[] = {press1, press1, press2, press2, press2, release2};
  for (int call = 0; call < 6; ++call) {
    SCOPED_TRACE(call + 1);
    s().Run.Board.Switches = readings[call] | 0x40;  // other bits are ignored
    f.Step();
    EXPECT_EQ(s().CurrentStage, row);
    EXPECT_EQ(f.view.Progress, shown[call]);
    EXPECT_EQ(f.port->Writes.size(), static_cast<size_t>(call + 1));
    EXPECT_EQ(f.port->Writes.back(), std::vector<Frame>{kSwitches});
  }
  s().Run.Board.Switches = readings[6];
  f.Step();
  EXPECT_NE(s().CurrentStage, row);
  EXPECT_EQ(f.port->Writes.size(), 6u) << "nothing is sent on the call that ends the check";
  EXPECT_FALSE(f.Failed());
}

TEST_F(PeripheralTest, SwitchTwoFirstKeepsAskingForSwitchOne) {
  s().Run.Board.Checksum = kLiteChecksum;
  s().Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::NotAsked;
  f.board.Answers[link_code::Switches] = 2;
  f.PlaceOnRetestRow(kSwitchRow);
  f.Step(20);
  EXPECT_EQ(s().CurrentStage, &RetestSequence[kSwitchRow]);
  EXPECT_EQ(f.view.Progress, "Press Switch 1\r\nClick on Failed if that doesn't work");
  EXPECT_EQ(s().Run.Units.Of<SwitchCheckState>().Step, SwitchCheckStep::Awaiting1);
}

}  // namespace
