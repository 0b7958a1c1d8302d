#include <gtest/gtest.h>

#include "support/link_station_fixture.h"

namespace {
constexpr int kLinkRow = 7;

class CheckLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.MakeLinked();
    f.PlaceOnNewBoardRow(kLinkRow);
  }
  Station& s() { return *f.station; }
  const StageEntry* row() { return &NewBoardSequence[kLinkRow]; }
  // The reason has to stand at the very start of the failure text; what follows it is not
  // compared.
  void ExpectFailure(const std::string& reason) {
    ASSERT_TRUE(f.Failed());
    EXPECT_EQ(f.FailureText().rfind(Reason(reason), 0), 0u) << f.FailureText();
  }
  LinkStationFixture f;
};

TEST_F(CheckLinkTest, EchoingBoardPassesAfter41BatchesOf500) {
  EXPECT_EQ(f.StepUntilLeft(row(), 100), 42) << "ends on the tick after the 41st batch";
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(s().Run.Board.LinkCheckSent, 20500);
  EXPECT_EQ(s().Run.Board.LinkCheckExpected, 20500);
  ASSERT_EQ(f.port->Writes.size(), 41u);
  uint32_t counter = 0;
  for (const auto& batch : f.port->Writes) {
    ASSERT_EQ(batch.size(), 500u);  // one write of 3000 bytes
    for (size_t i = 0; i < batch.size(); ++i, ++counter) {
      const uint16_t code = i + 1 < batch.size() ? link_code::LinkCheck : link_code::LinkCheckLast;
      ASSERT_EQ(batch[i], (Frame{code, counter}));
    }
  }
  EXPECT_EQ(f.port->TornBytes, 0);
  for (int n = 0; n <= 20000; n += 500)
    EXPECT_EQ(f.LogCount("USB Checked to " + std::to_string(n)), 1) << n;
  EXPECT_EQ(f.LogCount("USB Checked to 20500"), 0);
}

TEST_F(CheckLinkTest, OneWrongEchoFailsOnTheNextTickWithTheCounts) {
  f.board.Echo = [](RecordingPort& port, const Frame& fr) {
    // Flipping bit 2 of the complement turns 0x4d2 (1234) into 0x4d6 once complemented back, which
    // is the pair the log line below shows.
    port.Deliver(fr.code, fr.value == 1234 ? ~fr.value ^ 4 : ~fr.value);  // third batch
  };
  EXPECT_EQ(f.StepUntilLeft(row(), 100), 4);
  ExpectFailure("USB link does not transfer reliably (1/1500)\r\n");
  EXPECT_TRUE(f.LogHas("Check error 4d2/4d6/e00d"));
  EXPECT_EQ(f.port->Writes.size(), 3u);
}

TEST_F(CheckLinkTest, AnEchoTwiceCountsEveryLaterEchoAsAnError) {
  f.board.Echo = [](RecordingPort& port, const Frame& fr) {
    port.Deliver(fr.code, ~fr.value);
    // The second echo of 10 arrives where 11 is due and is the first error; echoes 11 to 499 add
    // 489 more.
    if (fr.value == 10) port.Deliver(fr.code, ~fr.value);
  };
  EXPECT_EQ(f.StepUntilLeft(row(), 100), 2);
  // Echoes 11..499 each arrive one behind: 490 errors out of 501 echoes.
  ExpectFailure("USB link does not transfer reliably (490/501)\r\n");
}

TEST_F(CheckLinkTest, MissingEchoFailsOnTheEleventhTickAfterTheBatch) {
  f.board.Echo = [](RecordingPort& port, const Frame& fr) {
    if (fr.value != 999) port.Deliver(fr.code, ~fr.value);  // last frame of the second batch
  };
  f.Step(2);  // sends the first and second batch
  ASSERT_EQ(f.port->Writes.size(), 2u);
  // Ten ticks of 100 ms use up the allowance exactly, and the stage fails only once it is
  // exceeded.
  f.Step(10);
  EXPECT_FALSE(f.Failed()) << "1000 ms of stage time are allowed per batch";
  f.Step();
  ExpectFailure("USB link failed during test\r\n");
  EXPECT_EQ(f.port->Writes.size(), 2u);
}

TEST_F(CheckLinkTest, SilentBoardFailsAfterTheFirstBatch) {
  f.board.Echoes = false;
  // One tick sends the batch and eleven more pass before the time is over.
  EXPECT_EQ(f.StepUntilLeft(row(), 100), 12);
  ExpectFailure("USB link failed during test\r\n");
  EXPECT_EQ(f.port->Writes.size(), 1u);
}

}  // namespace
