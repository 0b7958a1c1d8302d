// The link test ("Check the link") between the station and the simulated
// board as the engine runs it, through the station's port and either FTDI
// driver (the loader test program runs these cases on the simulator
// library): 41 batches of 500 numbered checks and their echoes.
#include <gtest/gtest.h>

#include <string>

#include "sim/board_simulator.h"
#include "support/link_stage_fixture.h"

namespace {

constexpr int kFramesSent = 20500;

class LinkExchangeTest : public ::testing::TestWithParam<BenchKind>, public LinkStageFixture {
 protected:
  LinkExchangeTest() : LinkStageFixture(GetParam()) {}
  bool FailedWith(const std::string& reason) const {
    return FailureText().rfind("Failure reason is: " + reason, 0) == 0;
  }
};

TEST_P(LinkExchangeTest, FullExchangeOf20500FramesPasses) {
  ASSERT_TRUE(MakeOnCheckLinkRow());
  // One period sends a batch; the next one's polls take in its echoes
  // before the stage sends the following batch or passes.
  EXPECT_EQ(RunLinkCheck(), 42);
  EXPECT_TRUE(Passed()) << FailureText();
  const BoardReports& status = station->Run.Board;
  EXPECT_EQ(status.LinkCheckSent, kFramesSent);
  EXPECT_EQ(status.LinkCheckExpected, kFramesSent);
  EXPECT_EQ(status.LinkCheckErrors, 0);
  const SimBoardReport board = bench->Report();
  EXPECT_EQ(board.LinkChecksReceived, kFramesSent);
  EXPECT_EQ(board.EchoesSent, kFramesSent);
  // The idle frames the station sent back were dropped by the board.
  EXPECT_EQ(board.UnknownReceived, 0);
  EXPECT_EQ(board.BytesToHost, 0u);
  // Every check arrived once, in order, each batch ending with 0xE011.
  const std::vector<SimBoardFrame> frames = bench->Frames();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFramesSent));
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].Value, i);
    ASSERT_EQ(frames[i].Code, i % 500 == 499 ? 0xE011 : 0xE00D) << i;
  }
}

// Echoes that come later than one period's polls are waited for.
TEST_P(LinkExchangeTest, ExchangeSurvivesPartialWritesAndSlowAnswers) {
  bench->Set("Unit.WriteChunk", 64);
  bench->Set("Faults.ReplyDelayPolls", 15);
  ASSERT_TRUE(MakeOnCheckLinkRow());
  EXPECT_GT(RunLinkCheck(), 42);
  EXPECT_TRUE(Passed()) << FailureText();
  EXPECT_EQ(station->Run.Board.LinkCheckExpected, kFramesSent);
  EXPECT_EQ(station->Run.Board.LinkCheckErrors, 0);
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
    ASSERT_TRUE(MakeOnCheckLinkRow());
    EXPECT_EQ(RunLinkCheck(), 4);
    const BoardReports& status = station->Run.Board;
    EXPECT_EQ(status.LinkCheckSent, 1500);
    if (c.errors > 0) {
      EXPECT_EQ(status.LinkCheckErrors, c.errors);
    } else {
      EXPECT_GT(status.LinkCheckErrors, 1);
    }
    EXPECT_GE(status.LinkCheckExpected, 1001);
    EXPECT_LE(status.LinkCheckExpected, 1501);
    EXPECT_TRUE(FailedWith("USB link does not transfer reliably (" +
                           std::to_string(status.LinkCheckErrors) + "/" +
                           std::to_string(status.LinkCheckExpected) + ")\r\n"))
        << FailureText();
    EXPECT_TRUE(station->Diag.Text().find("Check error") != std::string::npos);
  }
}

// A batch not fully echoed within its second fails the board.
TEST_P(LinkExchangeTest, MissingEchoesFailTheBatchAfterASecond) {
  struct Case {
    const char* fault;
    int32_t echoed;
    int checksReceived;
  };
  const Case cases[] = {{"Faults.Silent", 0, 500}, {"Faults.EchoFaultAt", 499, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Renew();
    if (std::string(c.fault) == "Faults.Silent") {
      bench->Set("Faults.Silent", 1);
    } else {
      bench->Set("Faults.EchoFaultAt", 499);  // the 0xE011 of the first batch
      bench->Set("Faults.Echo", static_cast<int>(EchoFault::Missing));
    }
    ASSERT_TRUE(MakeOnCheckLinkRow());
    EXPECT_EQ(RunLinkCheck(), 12);
    EXPECT_TRUE(FailedWith("USB link failed during test\r\n")) << FailureText();
    EXPECT_EQ(station->Run.Board.LinkCheckExpected, c.echoed);
    EXPECT_EQ(station->Run.Board.LinkCheckErrors, 0);
    EXPECT_EQ(bench->Report().LinkChecksReceived, c.checksReceived);
  }
}

TEST_P(LinkExchangeTest, GarbageBytesSlipTheFraming) {
  bench->Set("Faults.GarbageAtReply", 700);
  bench->Set("Faults.GarbageBytes", 1);
  ASSERT_TRUE(MakeOnCheckLinkRow());
  EXPECT_EQ(RunLinkCheck(), 3);
  EXPECT_EQ(station->Run.Board.LinkCheckSent, 1000);
  EXPECT_GE(station->Run.Board.LinkCheckErrors, 1);
  EXPECT_TRUE(FailedWith("USB link does not transfer reliably (")) << FailureText();
}

INSTANTIATE_BENCH_SUITE(LinkExchangeTest);

}  // namespace
