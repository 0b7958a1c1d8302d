#include "serial/serial_stage.h"

#include <gtest/gtest.h>

#include "serial/serial_text.h"
#include "stages/start_and_test_board.h"
#include "support/descriptors.h"
#include "support/serial_station_fixture.h"

namespace {
constexpr int kSerialRow = 10;
// Follows SetSerial in the same write, so that the card's reply can confirm the number it stored.
const Frame kAskSerial{link_code::Enquiry, 103};
Frame SetSerial(int32_t n) { return {link_code::SetSerial, static_cast<uint32_t>(n)}; }

class SerialStageTest : public ::testing::Test {
 protected:
  Station& Begin(const std::string& serialFile, int32_t cardSerial = kNoSerialInCard) {
    Station& st = x.Make(serialFile);
    st.Run.Board.CardSelfTest = 1;
    st.Run.Board.CardSerialNumber = cardSerial;
    st.Run.Units.Of<SerialStageState>().Step = SerialStageStep::NotAssigned;
    x.f.PlaceOnNewBoardRow(kSerialRow);
    return st;
  }
  Station& s() { return *x.f.station; }
  const StageEntry* row() { return &NewBoardSequence[kSerialRow]; }
  void ExpectFailure(const std::string& reason) {
    ASSERT_TRUE(x.f.Failed());
    EXPECT_EQ(x.f.FailureText().rfind(Reason(reason), 0), 0u) << x.f.FailureText();
  }
  SerialStationFixture x;
};

// One step does all the work: with 123 as the last record, 124 goes to the file, the registry, the
// view and the card. The second step only sees the card report 124 and leaves the row.
TEST_F(SerialStageTest, BlankCardTakesTheNextNumberFromTheFile) {
  const std::string before = SerialRecords(1, 123);
  Begin(before);
  std::vector<bool> timerDuringOpen;
  // Samples the timer at each open attempt. Comparing with a vector of one false therefore also
  // proves that the file was opened exactly once.
  x.files.OnAttempt = [&](int) { timerDuringOpen.push_back(x.f.view.ActionTimerEnabled); };
  x.f.Step();
  EXPECT_EQ(timerDuringOpen, std::vector<bool>{false}) << "no engine tick while the file is read";
  EXPECT_TRUE(x.f.view.ActionTimerEnabled);
  EXPECT_EQ(x.f.view.Progress, "Obtaining serial number from file");
  EXPECT_EQ(x.FileBytes(), before + SerialRecord(124, "DK-100", "14/12/26"));
  EXPECT_TRUE(x.files.AllReleased());
  EXPECT_EQ(x.RegistryValue(), "000124");
  EXPECT_EQ(s().LastSerialNumber, "000124");
  EXPECT_EQ(x.f.view.LastSerNo, "000124");
  EXPECT_EQ(x.f.view.SerNoCaption, "000124");
  EXPECT_EQ(x.f.view.SerNoColor, colors::White);
  EXPECT_EQ(x.f.view.SerNoHint, "serial number written to card");
  // The outer list is writes, the inner one frames: both frames must go out together in a single
  // write.
  EXPECT_EQ(x.f.port->Writes, (std::vector<std::vector<Frame>>{{SetSerial(124), kAskSerial}}));
  EXPECT_TRUE(x.f.LogHas("Get Serial from " + s().SerialFilePath));
  EXPECT_TRUE(x.f.LogHas("Writing Serial 124 to File ..."));
  EXPECT_TRUE(x.f.LogHas(" and to card"));
  EXPECT_EQ(s().CurrentStage, row());
  x.f.Step();  // the card has stored 124 and reported it
  EXPECT_NE(s().CurrentStage, row());
  EXPECT_EQ(x.f.port->Writes.size(), 1u);
  EXPECT_FALSE(x.f.Failed());
}

TEST_F(SerialStageTest, FramesRepeatUntilTheCardReportsTheNumber) {
  Begin(SerialRecords(1, 123));
  x.f.board.StoresSerial = false;
  // The card keeps reporting 77, which is not the 124 it was sent, so the stage has to stay on the
  // row and send again.
  x.f.board.Answers[link_code::SerialNumber] = 77;
  x.f.Step(5);
  EXPECT_EQ(s().CurrentStage, row());
  ASSERT_EQ(x.f.port->Writes.size(), 5u);
  for (const auto& w : x.f.port->Writes)
    EXPECT_EQ(w, (std::vector<Frame>{SetSerial(124), kAskSerial}));
  x.f.board.StoresSerial = true;
  // The first of the two steps sends the frames again, now stored by the card; the second sees 124
  // reported and leaves.
  EXPECT_EQ(x.f.StepUntilLeft(row(), 5), 2);
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123) + SerialRecord(124, "DK-100", "14/12/26"))
      << "one number per board";
  EXPECT_EQ(x.files.Attempts, 1);
}

TEST_F(SerialStageTest, NoNumberForACardThatHasOneOrFailedItsSelfTest) {
  for (int32_t selfTest : {1, 0x12}) {
    SCOPED_TRACE(selfTest);
    SerialStationFixture fresh;
    Station& st = fresh.Make(SerialRecords(1, 5));
    st.Run.Board.CardSelfTest = selfTest;
    st.Run.Board.CardSerialNumber = selfTest == 1 ? 77 : kNoSerialInCard;
    st.Run.Units.Of<SerialStageState>().Step = SerialStageStep::NotAssigned;
    fresh.f.view.LastSerNo = "000050";
    fresh.f.PlaceOnNewBoardRow(kSerialRow);
    EXPECT_EQ(fresh.f.StepUntilLeft(&NewBoardSequence[kSerialRow], 3), 1);
    EXPECT_EQ(fresh.files.Attempts, 0);
    EXPECT_EQ(fresh.FileBytes(), SerialRecords(1, 5));
    EXPECT_EQ(fresh.RegistryValue(), "(none)");
    EXPECT_EQ(fresh.f.view.LastSerNo, "000050");
    EXPECT_TRUE(fresh.f.port->Writes.empty());
    EXPECT_FALSE(fresh.f.Failed());
  }
}

// What the stage does for each state of the card and each override.
struct OutcomeCase {
  const char* name;
  int32_t card;
  uint8_t justThisCard, forced;
  int32_t toAssign;  // as "Change Once" (and identification) left it
  int32_t written;   // number sent to the card, -1 for none
  // True when the file is expected to gain record 124.
  bool fileRecord;
};

// WithParamInterface adds the parameter alone, because SerialStageTest already brings in
// testing::Test.
class OutcomeTest : public SerialStageTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, FollowsTheOutcomeTable) {
  const OutcomeCase& c = GetParam();
  const std::string before = SerialRecords(1, 123);
  Begin(before, c.card);
  s().SerialJustThisCard = c.justThisCard;
  s().SerialForced = c.forced;
  s().SerialToAssign = c.toAssign;
  x.f.StepUntilLeft(row(), 5);
  EXPECT_FALSE(x.f.Failed());
  // Without a write the registry must stay untouched too, since it remembers numbers given, not
  // numbers found on cards.
  if (c.written < 0) {
    EXPECT_TRUE(x.f.port->Writes.empty());
    EXPECT_EQ(x.RegistryValue(), "(none)");
  } else {
    ASSERT_FALSE(x.f.port->Frames.empty());
    EXPECT_EQ(x.f.port->Frames.front(), SetSerial(c.written));
    EXPECT_EQ(x.RegistryValue(), FormatSerial(c.written));
    EXPECT_EQ(x.f.view.LastSerNo, FormatSerial(c.written));
  }
  EXPECT_EQ(x.FileBytes(),
            c.fileRecord ? before + SerialRecord(124, "DK-100", "14/12/26") : before);
  // Writing a number uses up both overrides, so they cannot leak into the next board; when nothing
  // is written they stay as set.
  EXPECT_EQ(s().SerialJustThisCard, c.written < 0 ? c.justThisCard : 0);
  EXPECT_EQ(s().SerialForced, c.written < 0 ? c.forced : 0);
}

// A number to assign counts only with an override: card 77 with 500 waiting keeps 77, but with the
// forced flag it gets 500. An override is written even if the card already holds that number, as
// with 1234.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeTest,
    ::testing::Values(OutcomeCase{"BlankCardFromFile", -1, 0, 0, 0, 124, true},
                      OutcomeCase{"BlankCardThisCardOnly", -1, 1, 0, 500, 500, false},
                      OutcomeCase{"BlankCardForced", -1, 0, 1, 500, 500, false},
                      OutcomeCase{"CardKeepsItsNumber", 77, 0, 0, 500, -1, false},
                      OutcomeCase{"SameNumberWrittenAgain", 1234, 1, 0, 1234, 1234, false},
                      OutcomeCase{"ForcedReplacesTheCardsNumber", 77, 0, 1, 500, 500, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialStageTest, ThisCardOnlyNumberLeavesTheSequenceToTheNextBoard) {
  Begin(SerialRecords(1, 123));
  s().SerialJustThisCard = 1;
  s().SerialToAssign = 500;
  x.f.StepUntilLeft(row(), 5);
  EXPECT_EQ(x.RegistryValue(), "000500");
  EXPECT_EQ(x.files.Attempts, 0);
  // The next blank board, without override, continues the file.
  s().Run.Board.CardSerialNumber = kNoSerialInCard;
  s().Run.Units.Of<SerialStageState>().Step = SerialStageStep::NotAssigned;
  x.f.PlaceOnNewBoardRow(kSerialRow);
  x.f.StepUntilLeft(row(), 5);
  EXPECT_EQ(x.f.port->Frames.back(), kAskSerial);
  EXPECT_EQ(s().SerialToAssign, 124);
  EXPECT_EQ(x.RegistryValue(), "000124");
}

TEST_F(SerialStageTest, CardWithAnotherNumberThanEnteredGetsItsOwnNumberBack) {
  Begin(SerialRecords(1, 123), /*cardSerial=*/-13);
  s().SerialToAssign = 5678;  // "Change Once", for this particular new card
  s().SerialJustThisCard = 1;
  x.f.board.Healthy();
  x.f.board.Answers[link_code::SerialNumber] = 1234;
  s().Run.Units.Of<StartAndTestState>().Step = StartTestStep::AwaitingSerial;
  x.f.PlaceOnNewBoardRow(5);  // identification first
  x.f.StepUntilLeft(&NewBoardSequence[5], 20);
  ASSERT_EQ(x.f.view.Boxes.size(), 1u);
  EXPECT_EQ(s().SerialToAssign, 1234);
  x.f.PlaceOnNewBoardRow(kSerialRow);
  x.f.port->Writes.clear();
  EXPECT_EQ(x.f.StepUntilLeft(row(), 5), 2);
  EXPECT_EQ(x.f.port->Writes.front(), (std::vector<Frame>{SetSerial(1234), kAskSerial}));
  EXPECT_EQ(x.RegistryValue(), "001234");
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123));
}

struct NoNumberCase {
  const char* name;
  std::string file;
  // The file is held busy and the operator answers No when asked.
  bool operatorGivesUp;
};

class NoNumberTest : public SerialStageTest, public ::testing::WithParamInterface<NoNumberCase> {};

// Failure comes within a single step and leaves no trace: file released and unchanged, nothing
// sent, nothing in the registry.
TEST_P(NoNumberTest, FailsTheBoardWithTheFileReleased) {
  Begin(GetParam().file);
  if (GetParam().operatorGivesUp) {
    x.files.Busy = true;
    x.f.view.Answers = {MessageAnswer::No};
  }
  EXPECT_EQ(x.f.StepUntilLeft(row(), 3), 1);
  ExpectFailure("Cannot get serial number from file\r\n");
  EXPECT_TRUE(x.files.AllReleased());
  EXPECT_EQ(x.FileBytes(), GetParam().file);
  EXPECT_TRUE(x.f.port->Writes.empty());
  EXPECT_EQ(x.RegistryValue(), "(none)");
}

// 2147483647 is the largest int32_t, so adding one would overflow. The negative and damaged
// records come after five good ones, showing that the stage does not fall back to an earlier line.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoNumberTest,
    ::testing::Values(
        NoNumberCase{"OperatorAnswersNo", SerialRecords(1, 5), true},
        NoNumberCase{"NegativeLastRecord", SerialRecords(1, 5) + "-3,01/02/24,X\r\n", false},
        NoNumberCase{"DamagedLastRecord", SerialRecords(1, 5) + "x12,01/02/24,X\r\n", false},
        NoNumberCase{"LastNumberHasNoSuccessor", SerialRecords(1, 5) + "2147483647,01/02/24,X\r\n",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialStageTest, RecordThatCannotBeWrittenFailsTheBoard) {
  const std::string bytes = SerialRecords(1, 123);
  Begin(bytes);
  // Hands the stage a file that can be read but refuses to grow, so reading the last number
  // succeeds and only the append fails.
  x.files.Provide = [&](const std::string& path) {
    int fd = FileThatRefusesToGrow(path, bytes);
    EXPECT_GE(fd, 0);
    return fd;
  };
  EXPECT_EQ(x.f.StepUntilLeft(row(), 3), 1);
  ExpectFailure("Cannot write serial number to file\r\n");
  EXPECT_TRUE(x.files.AllReleased());
  EXPECT_TRUE(x.f.port->Writes.empty());
  EXPECT_EQ(x.RegistryValue(), "(none)");
}

// The card goes on reporting -1, as a blank card does, for four steps. The stage must still keep
// to the 124 it took at first and open the file once, even though the registry refused it.
TEST_F(SerialStageTest, RegistryRefusalIsLoggedAndNeverCostsASecondNumber) {
  const std::string before = SerialRecords(1, 123);
  Begin(before);
  x.f.registry.FailWrites = true;
  x.f.board.StoresSerial = false;
  x.f.board.Answers[link_code::SerialNumber] = -1;
  x.f.Step(4);
  EXPECT_FALSE(x.f.Failed());
  EXPECT_EQ(x.FileBytes(), before + SerialRecord(124, "DK-100", "14/12/26"));
  EXPECT_EQ(x.files.Attempts, 1);
  EXPECT_TRUE(x.f.LogHas(
      "Serial 000124 could not be stored in the registry: this PC will not remember it as its "
      "last number"));
  EXPECT_EQ(x.f.view.LastSerNo, "000124");
  x.f.board.StoresSerial = true;
  EXPECT_EQ(x.f.StepUntilLeft(row(), 3), 2);
  EXPECT_EQ(x.files.Attempts, 1);
}

// Six digits is a minimum width: 999999 is followed by 1000000, which must not be cut in the
// caption, registry or file.
TEST_F(SerialStageTest, SevenDigitNumbersAreShownWhole) {
  Begin(SerialRecords(999998, 999999));
  x.f.StepUntilLeft(row(), 3);
  EXPECT_EQ(x.f.view.SerNoCaption, "1000000");
  EXPECT_EQ(x.RegistryValue(), "1000000");
  EXPECT_EQ(x.FileBytes(),
            SerialRecords(999998, 999999) + SerialRecord(1000000, "DK-100", "14/12/26"));
}

TEST_F(SerialStageTest, AnUnknownStepOnlyFlushes) {
  Begin(SerialRecords(1, 5));
  s().Run.Units.Of<SerialStageState>().Step = static_cast<SerialStageStep>(1);
  s().BoardLink->QueueFrame(link_code::Idle, link_code::IdleValue);
  x.f.Step(3);
  EXPECT_EQ(s().CurrentStage, row());
  EXPECT_EQ(x.f.port->Writes,
            (std::vector<std::vector<Frame>>{{{link_code::Idle, link_code::IdleValue}}}));
  EXPECT_EQ(x.files.Attempts, 0);
}

}  // namespace
