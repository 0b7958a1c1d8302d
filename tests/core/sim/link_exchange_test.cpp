// The complete link reliability exchange between the station's link and
// the simulated board, through the station's port and either FTDI driver
// (the loader test program runs these cases on the simulator library).
#include <gtest/gtest.h>

#include <string>

#include "sim/board_simulator.h"
#include "sim/link_exercise.h"
#include "stages/stage_actions.h"
#include "support/bench_station_fixture.h"

namespace {

class LinkExchangeTest : public ::testing::TestWithParam<BenchKind>, public BenchStationFixture {
 protected:
  LinkExchangeTest() : BenchStationFixture(GetParam()) {}
  Station& Programmed() {
    Station& s = MakeWith(false);
    EXPECT_TRUE(ProgramUsbInterface(s));
    EXPECT_EQ(s.LinkActive, 1);
    return s;
  }
};

TEST_P(LinkExchangeTest, FullExchangeOf20500FramesPasses) {
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus);
  EXPECT_EQ(r.Batches, 41);
  EXPECT_EQ(r.Sent, 20500);
  EXPECT_EQ(r.Echoed, 20500);
  EXPECT_EQ(r.Errors, 0);
  EXPECT_FALSE(r.Stalled);
  const SimBoardReport board = bench->Report();
  EXPECT_EQ(board.LinkChecksReceived, 20500);
  EXPECT_EQ(board.EchoesSent, 20500);
  // The idle frames the station sent back were dropped by the board.
  EXPECT_EQ(board.UnknownReceived, 0);
  EXPECT_EQ(board.BytesToHost, 0u);
  // Every check arrived once, in order, each batch ending with 0xE011.
  const std::vector<SimBoardFrame> frames = bench->Frames();
  ASSERT_EQ(frames.size(), 20500u);
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].Value, i);
    ASSERT_EQ(frames[i].Code, i % 500 == 499 ? 0xE011 : 0xE00D) << i;
  }
}

TEST_P(LinkExchangeTest, ExchangeSurvivesPartialWritesAndSlowAnswers) {
  bench->Set("Unit.WriteChunk", 64);
  bench->Set("Faults.ReplyDelayPolls", 3);
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus);
  EXPECT_EQ(r.Echoed, 20500);
  EXPECT_EQ(r.Errors, 0);
  EXPECT_GE(r.Polls, 41 * 3);
}

TEST_P(LinkExchangeTest, EchoFaultsAtFrameK) {
  struct Case {
    EchoFault fault;
    int errors;
  };
  const Case cases[] = {{EchoFault::Wrong, 1},
                        {EchoFault::Duplicated, -1},  // every later echo counts too
                        {EchoFault::Missing, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    Renew();
    bench->Set("Faults.EchoFaultAt", 1234);  // third batch
    bench->Set("Faults.Echo", static_cast<int>(c.fault));
    Station& s = MakeWith(false);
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
    EXPECT_TRUE(s.Diag.Text().find("Check error") != std::string::npos);
  }
}

TEST_P(LinkExchangeTest, MissingLastEchoStallsTheBatch) {
  bench->Set("Faults.EchoFaultAt", 499);  // the 0xE011 of the first batch
  bench->Set("Faults.Echo", static_cast<int>(EchoFault::Missing));
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus, 20);
  EXPECT_TRUE(r.Stalled);
  EXPECT_EQ(r.Echoed, 499);
  EXPECT_EQ(r.Errors, 0);
}

TEST_P(LinkExchangeTest, GarbageBytesSlipTheFraming) {
  bench->Set("Faults.GarbageAtReply", 700);
  bench->Set("Faults.GarbageBytes", 1);
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus);
  EXPECT_EQ(r.Batches, 2);
  EXPECT_GE(r.Errors, 1);
}

TEST_P(LinkExchangeTest, SilentBoardEchoesNothing) {
  bench->Set("Faults.Silent", 1);
  Station& s = Programmed();
  const LinkExerciseResult r = RunLinkExercise(*s.BoardLink, s.BoardStatus, 10);
  EXPECT_TRUE(r.Stalled);
  EXPECT_EQ(r.Echoed, 0);
  EXPECT_EQ(bench->Report().LinkChecksReceived, 500);
}

INSTANTIATE_BENCH_SUITE(LinkExchangeTest);

}  // namespace
