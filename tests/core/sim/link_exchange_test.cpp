// The complete link reliability exchange between the station's link and
// the simulated board, through the station's port and the simulated bus.
#include <gtest/gtest.h>

#include "sim/link_exercise.h"
#include "stages/stage_actions.h"
#include "support/sim_station_fixture.h"

namespace {

class LinkExchangeTest : public ::testing::Test, public SimStationFixture {
 protected:
  Station& Programmed() {
    Station& s = MakeWith(false);
    EXPECT_TRUE(ProgramUsbInterface(s));
    EXPECT_EQ(s.LinkActive, 1);
    return s;
  }
};

TEST_F(LinkExchangeTest, FullExchangeOf20500FramesPasses) {
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus);
  EXPECT_EQ(r.Batches, 41);
  EXPECT_EQ(r.Sent, 20500);
  EXPECT_EQ(r.Echoed, 20500);
  EXPECT_EQ(r.Errors, 0);
  EXPECT_FALSE(r.Stalled);
  EXPECT_EQ(world.Board.LinkChecksReceived, 20500);
  EXPECT_EQ(world.Board.EchoesSent, 20500);
  // The idle frames the station sent back were dropped by the board.
  EXPECT_EQ(world.Board.UnknownReceived, 0);
  EXPECT_EQ(world.Board.Received.back().code, 0xE011);
  EXPECT_EQ(world.Board.Received.back().value, 20499u);
  EXPECT_TRUE(world.Unit.ToHost().empty());
}

TEST_F(LinkExchangeTest, ExchangeSurvivesPartialWritesAndSlowAnswers) {
  world.Unit.WriteChunk = 64;
  world.Board.Faults.ReplyDelayPolls = 3;
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus);
  EXPECT_EQ(r.Echoed, 20500);
  EXPECT_EQ(r.Errors, 0);
  EXPECT_GE(r.Polls, 41 * 3);
}

TEST_F(LinkExchangeTest, EchoFaultsAtFrameK) {
  struct Case {
    EchoFault fault;
    int errors;
    bool stalled;
  };
  const Case cases[] = {{EchoFault::Wrong, 1, false},
                        {EchoFault::Duplicated, -1, false},  // every later echo counts too
                        {EchoFault::Missing, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    SimStationFixture f;
    f.world.Board.Faults.EchoFaultAt = 1234;  // third batch
    f.world.Board.Faults.Echo = c.fault;
    Station& s = f.MakeWith(false);
    ASSERT_TRUE(ProgramUsbInterface(s));
    const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus);
    EXPECT_EQ(r.Batches, 3);
    if (c.errors > 0) {
      EXPECT_EQ(r.Errors, c.errors);
    } else {
      EXPECT_GT(r.Errors, 1);
    }
    EXPECT_GE(r.Echoed, 1001);
    EXPECT_LE(r.Echoed, 1501);
    EXPECT_TRUE(f.station->Diag.Text().find("Check error") != std::string::npos);
  }
}

TEST_F(LinkExchangeTest, MissingLastEchoStallsTheBatch) {
  world.Board.Faults.EchoFaultAt = 499;  // the 0xE011 of the first batch
  world.Board.Faults.Echo = EchoFault::Missing;
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus, 20);
  EXPECT_TRUE(r.Stalled);
  EXPECT_EQ(r.Echoed, 499);
  EXPECT_EQ(r.Errors, 0);
}

TEST_F(LinkExchangeTest, GarbageBytesSlipTheFraming) {
  world.Board.Faults.GarbageAtReply = 700;
  world.Board.Faults.GarbageBytes = 1;
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus);
  EXPECT_EQ(r.Batches, 2);
  EXPECT_GE(r.Errors, 1);
}

TEST_F(LinkExchangeTest, SilentBoardEchoesNothing) {
  world.Board.Faults.Silent = true;
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus, 10);
  EXPECT_TRUE(r.Stalled);
  EXPECT_EQ(r.Echoed, 0);
  EXPECT_EQ(world.Board.LinkChecksReceived, 500);
}

}  // namespace
