#include <gtest/gtest.h>

#include "support/link_station_fixture.h"

namespace {
constexpr int kSelfTestRow = 6;

class ResetAndSelfTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Station& st = f.MakeLinked();
    st.Run.Board.CardSelfTest = 0;
    st.Run.Board.LinkCheckSent = 7;
    st.Run.Board.LinkCheckExpected = 8;
    st.Run.Board.LinkCheckErrors = 9;
    f.PlaceOnNewBoardRow(kSelfTestRow);
  }
  Station& s() { return *f.station; }
  const StageEntry* row() { return &NewBoardSequence[kSelfTestRow]; }
  LinkStationFixture f;
};

TEST_F(ResetAndSelfTestTest, AnyReportedResultEndsTheStageWithTheLinkCountersCleared) {
  for (int32_t result : {1, 0x12}) {
    SCOPED_TRACE(result);
    SetUp();
    f.port->Writes.clear();
    f.board.Answers[link_code::CardSelfTest] = result;
    EXPECT_EQ(f.StepUntilLeft(row(), 10), 2);
    EXPECT_FALSE(f.Failed());
    // One enquiry on the first tick, nothing on the tick that ends the stage.
    const std::vector<std::vector<Frame>> expected = {
        {{link_code::Idle, link_code::IdleValue}, {link_code::Enquiry, 102}}};
    EXPECT_EQ(f.port->Writes, expected);
    EXPECT_EQ(s().Run.Board.CardSelfTest, result);
    EXPECT_EQ(s().Run.Board.LinkCheckSent, 0);
    EXPECT_EQ(s().Run.Board.LinkCheckExpected, 0);
    EXPECT_EQ(s().Run.Board.LinkCheckErrors, 0);
  }
}

TEST_F(ResetAndSelfTestTest, NoResultFailsAfter5100MsAskingOnEveryTick) {
  f.board.Answers[link_code::CardSelfTest] = 0;  // 0 reads as "no result"
  f.Step(51);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.port->Writes.size(), 51u);
  // The 52nd tick reports the failure without asking again, so the count stays at 51.
  f.Step();
  ASSERT_TRUE(f.Failed());
  EXPECT_EQ(f.FailureText().rfind(Reason("Kelpa board fails to run self test\r\n"), 0), 0u);
  EXPECT_EQ(f.port->Writes.size(), 51u);
}

}  // namespace
