#include "stages/start_and_test_board.h"

#include <gtest/gtest.h>

#include "support/link_station_fixture.h"

namespace {
constexpr int kStartRow = 5;  // "Start && test the board" in the new-board table

const Frame kIdle{link_code::Idle, link_code::IdleValue};
// Builds an enquiry frame whose value is the code of the item asked for.
Frame Enq(uint32_t n) { return {link_code::Enquiry, n}; }

class StartAndTestBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Station& st = f.MakeLinked();
    st.ProductConfigs[1].PartNumber = "DK-100";
    st.SelectedConfig = 1;
    st.Run.Units.Of<StartAndTestState>().Step = StartTestStep::AwaitingSerial;
    st.Run.Board = {};  // as the USB chip stage leaves it
    f.board.Healthy();
    f.view.SerNoCaption = "Auto";
    f.PlaceOnNewBoardRow(kStartRow);
  }
  Station& s() { return *f.station; }
  const StageEntry* row() { return &NewBoardSequence[kStartRow]; }
  LinkStationFixture f;
};

TEST_F(StartAndTestBoardTest, IdentifiesHealthyBoardWithTheFramesInOrder) {
  EXPECT_EQ(f.StepUntilLeft(row(), 20), 3);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[kStartRow + 1]);
  const std::vector<std::vector<Frame>> expected = {
      {kIdle, Enq(103)}, {Enq(109), Enq(100), Enq(101)}, {Enq(108)}};
  EXPECT_EQ(f.port->Writes, expected);
  EXPECT_EQ(s().Run.Units.Of<StartAndTestState>().Step, StartTestStep::AskedDetails);
  EXPECT_EQ(s().Run.Board.CodeVersion, 0x0301000C);
  EXPECT_EQ(s().Run.Board.AcceptorCount, 0);
  EXPECT_EQ(s().Run.Board.DispenserCount, 0);
}

TEST_F(StartAndTestBoardTest, AsksForTheSerialNumberOnEveryTickUntilItArrives) {
  // Removing the entry makes the board stay silent on this item, which differs from answering 0.
  f.board.Answers.erase(link_code::SerialNumber);
  f.Step(3);
  ASSERT_EQ(f.port->Writes.size(), 3u);
  for (const auto& w : f.port->Writes) EXPECT_EQ(w, (std::vector<Frame>{kIdle, Enq(103)}));
  f.board.Answers[link_code::SerialNumber] = 0;  // 0 is an answer; only -13 is not
  // Once the answer exists, the stage needs the same three ticks as a healthy board; the earlier
  // waiting has not used up a step.
  EXPECT_EQ(f.StepUntilLeft(row(), 10), 3);
  EXPECT_FALSE(f.Failed());
}

TEST_F(StartAndTestBoardTest, VersionIsAskedOnceAndIdleFramesAreStillFlushed) {
  f.board.Answers.erase(link_code::CodeVersion);
  f.Step(3);
  // Taken after the enquiries have gone out, so the next tick must add exactly one write holding
  // only the idle frame.
  const size_t writes = f.port->Writes.size();
  f.port->Deliver(0xFFFF, 0xFFFFFFFF);  // idle bytes from the board: the poll queues an idle frame
  f.Step();
  ASSERT_EQ(f.port->Writes.size(), writes + 1);
  EXPECT_EQ(f.port->Writes.back(), std::vector<Frame>{kIdle});
  EXPECT_EQ(s().CurrentStage, row());
  int versionEnquiries = 0;
  // The comparison adds 1 for a match and 0 otherwise, over every frame sent since the start.
  for (const Frame& fr : f.port->Frames) versionEnquiries += fr == Enq(101);
  EXPECT_EQ(versionEnquiries, 1);
}

// The script alters the healthy board before the first tick, and the reason is the text that the
// failure report must start with.
struct TimeoutCase {
  const char* name;
  std::function<void(LinkStationFixture&)> script;
  const char* reason;
};

// The base class is already a gtest fixture, so the parameter comes in through WithParamInterface
// and SetUp is inherited.
class StartTimeoutTest : public StartAndTestBoardTest,
                         public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(StartTimeoutTest, FailsOnTheTwelfthTickWithItsReason) {
  GetParam().script(f);
  f.Step(11);
  EXPECT_FALSE(f.Failed()) << "the limit allows 1000 ms of stage time";
  EXPECT_EQ(s().CurrentStage, row());
  f.Step();
  ASSERT_TRUE(f.Failed());
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // "begins with". Anything after the reason is ignored.
  EXPECT_EQ(f.FailureText().rfind(Reason(GetParam().reason), 0), 0u) << f.FailureText();
  EXPECT_EQ(s().LinkActive, 0);
}

// Total silence gives "fails to run". As soon as something arrives, even one unknown frame, the
// reason becomes the USB connection. A code version of 0 is treated like a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartTimeoutTest,
    ::testing::Values(
        TimeoutCase{"Silent", [](LinkStationFixture& f) { f.board.Answers.clear(); },
                    "Kelpa board fails to run\r\n"},
        TimeoutCase{"OnlyAnUnknownFrame",
                    [](LinkStationFixture& f) {
                      f.board.Answers.clear();
                      f.port->Deliver(0x8000, 5);
                    },
                    "Fault in USB connection\r\n"},
        TimeoutCase{"NoCodeVersion",
                    [](LinkStationFixture& f) { f.board.Answers.erase(link_code::CodeVersion); },
                    "Fault in USB connection\r\n"},
        TimeoutCase{"CodeVersionZero",
                    [](LinkStationFixture& f) { f.board.Answers[link_code::CodeVersion] = 0; },
                    "Fault in USB connection\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct VariantCase {
  bool lite;
  int32_t checksum;
  const char* reason;  // null: accepted
};

class VariantTest : public StartAndTestBoardTest,
                    public ::testing::WithParamInterface<VariantCase> {};

TEST_P(VariantTest, ChecksTheChosenVariant) {
  s().ProductConfigs[1].IsLite = GetParam().lite;
  f.board.Answers[link_code::Checksum] = GetParam().checksum;
  // Accepted or refused, the stage is left on the third tick; a refusal shows only in the failure
  // report and in the missing enquiry 108.
  EXPECT_EQ(f.StepUntilLeft(row(), 20), 3);
  if (GetParam().reason) {
    ASSERT_TRUE(f.Failed());
    EXPECT_EQ(f.FailureText().rfind(Reason(GetParam().reason), 0), 0u);
    EXPECT_NE(f.port->Frames.back(), Enq(108));
  } else {
    EXPECT_FALSE(f.Failed());
    EXPECT_EQ(f.port->Frames.back(), Enq(108));
  }
}

// A checksum of -2 marks a Lite unit. It must appear when the product is Lite and must not when it
// isn't; other values, such as 5, pass for a product that is not Lite.
INSTANTIATE_TEST_SUITE_P(Cases, VariantTest,
                         ::testing::Values(VariantCase{true, -2, nullptr},
                                           VariantCase{true, 0x1234,
                                                       "Unit is not Dornick Lite\r\n"},
                                           VariantCase{false, -2, "Unit is Dornick Lite\r\n"},
                                           VariantCase{false, 5, nullptr}));

// The inputs are the number in the card, the two override flags and the number entered. The
// remaining fields are what the operator should see and which number is left to assign.
struct SerNoCase {
  const char* name;
  int32_t card;
  uint8_t justThisCard, forced;
  int32_t entered;
  const char* box;  // expected message box text, or null
  const char* caption;
  Rgb color;
  const char* hint;
  int32_t toAssignAfter;
};

class CardSerialTest : public StartAndTestBoardTest,
                       public ::testing::WithParamInterface<SerNoCase> {};

TEST_P(CardSerialTest, ShowsTheNumberTheCardHolds) {
  const SerNoCase& c = GetParam();
  f.board.Answers[link_code::SerialNumber] = c.card;
  s().SerialJustThisCard = c.justThisCard;
  s().SerialForced = c.forced;
  s().SerialToAssign = c.entered;
  // Marker values: if colour and hint are still these afterwards, the stage did not touch the
  // display.
  f.view.SerNoColor = colors::Yellow;
  f.view.SerNoHint = "before";
  EXPECT_EQ(f.StepUntilLeft(row(), 20), 3);
  EXPECT_FALSE(f.Failed());
  if (c.box) {
    ASSERT_EQ(f.view.Boxes.size(), 1u);
    EXPECT_EQ(f.view.Boxes[0].text, c.box);
    EXPECT_EQ(f.view.Boxes[0].caption, "Programming Error");
    EXPECT_EQ(f.view.Boxes[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(f.view.Boxes[0].serviceNotification);
  } else {
    EXPECT_TRUE(f.view.Boxes.empty());
  }
  EXPECT_EQ(f.view.SerNoCaption, c.caption);
  EXPECT_EQ(f.view.SerNoColor, c.color);
  EXPECT_EQ(f.view.SerNoHint, c.hint);
  EXPECT_EQ(s().SerialToAssign, c.toAssignAfter);
}

// A blank card (-1) or the forced flag leaves the display and the entered number alone, and forced
// wins when both flags are set. Otherwise the card's number is shown, padded to six digits: 1234
// becomes 001234, while 1000000 keeps its seven. Only EnteredDiffers changes the number to assign,
// from 5678 to the card's 1234, and raises the message box.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardSerialTest,
    ::testing::Values(
        SerNoCase{"BlankCard", -1, 0, 0, 42, nullptr, "Auto", colors::Yellow, "before", 42},
        SerNoCase{"CardNumberNoOverride", 1234, 0, 0, 42, nullptr, "001234", colors::MoneyGreen,
                  "Serial number already in card", 42},
        SerNoCase{"EnteredDiffers", 1234, 1, 0, 5678,
                  "Serial number 005678 entered, but unit already has serial number 001234",
                  "001234", colors::Aqua, "Different serial number already in card", 1234},
        SerNoCase{"EnteredMatches", 1234, 1, 0, 1234, nullptr, "001234", colors::MoneyGreen,
                  "Serial number already in card", 1234},
        SerNoCase{"Forced", 1234, 0, 1, 5678, nullptr, "Auto", colors::Yellow, "before", 5678},
        SerNoCase{"ForcedWinsOverJust", 1234, 1, 1, 5678, nullptr, "Auto", colors::Yellow, "before",
                  5678},
        SerNoCase{"SevenDigits", 1000000, 0, 0, 0, nullptr, "1000000", colors::MoneyGreen,
                  "Serial number already in card", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
