/*
 * Works the operator's two ways of overriding the serial number by calling their button handlers
 * with scripted dialog answers. ChangeButtonClick puts a number and its flags into the station for
 * the next board and only reads the file. ChangeAllButtonClick appends a marker record that later
 * numbers follow, and sets no override. Both ask first when a board would get a number that the
 * file has given already. The tests compare the boxes shown, the station's fields and the file's
 * bytes, and check that the file is released and the window collapsed to a height of 312.
 */
#include "serial/serial_overrides.h"

#include <gtest/gtest.h>

#include "serial/ser_no_file.h"
#include "support/descriptors.h"
#include "support/serial_station_fixture.h"

namespace {

class OverridesTest : public ::testing::Test {
 protected:
  // The caption "Auto" and the height 480 are values that no expected change produces, so a view
  // left alone can be told from an updated one. 000077 differs from the file's last number, 123:
  // ChangeButtonClick offers the view's number in its dialog, ChangeAllButtonClick the file's.
  void SetUp() override {
    x.Make(SerialRecords(1, 123));
    x.f.view.LastSerNo = "000077";
    x.f.view.Height = 480;  // expanded with "&Advanced"
    x.f.view.SerNoCaption = "Auto";
    x.f.view.SerNoColor = colors::MoneyGreen;
    x.f.view.SerNoHint = "Serial number for next card";
  }
  Station& s() { return *x.f.station; }
  FakeView& view() { return x.f.view; }
  SerialStationFixture x;
};

struct ChangeOnceCase {
  const char* name;
  const char* text;
  bool just, overwrite;
  int32_t number;
  const char* caption;
  Rgb color;
  const char* hint;
  uint8_t justAfter, forcedAfter;
  bool asked;  // the number repeats one on file: the operator was asked (and said Yes)
};

class ChangeOnceTest : public OverridesTest,
                       public ::testing::WithParamInterface<ChangeOnceCase> {};

TEST_P(ChangeOnceTest, SetsTheNextBoardsNumberWithoutTouchingTheFile) {
  const ChangeOnceCase& c = GetParam();
  s().SerialJustThisCard = 0;
  s().SerialForced = 0;
  // The case that clears the flags starts with both at 1, since from 0 a handler that left them
  // alone would pass as well.
  if (!c.just && !c.overwrite) s().SerialJustThisCard = s().SerialForced = 1;
  view().TempSerialAnswers = {{true, c.text, c.just, c.overwrite}};
  ChangeButtonClick(s());
  EXPECT_EQ(view().TempSerialInitial, "000077");
  EXPECT_EQ(s().SerialToAssign, c.number);
  EXPECT_EQ(view().SerNoCaption, c.caption);
  EXPECT_EQ(view().SerNoColor, c.color);
  EXPECT_EQ(view().SerNoHint, c.hint);
  EXPECT_EQ(s().SerialJustThisCard, c.justAfter);
  EXPECT_EQ(s().SerialForced, c.forcedAfter);
  EXPECT_EQ(view().Height, 312);
  // The file is read for the check, never written, and released.
  EXPECT_TRUE(x.files.AllReleased());
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123));
  ASSERT_EQ(view().Boxes.size(), c.asked ? 1u : 0u);
  if (c.asked) {
    EXPECT_EQ(view().Boxes[0].buttons, MessageButtons::YesNoDefaultNo);
  }
}

// Text counts up to the first character that does not belong to a number: "12ab" gives 12 and
// "None" gives 0. The caption is six characters wide with the sign included, so -7 shows as
// -00007. 500 lies above the file's 123 and raises no question, 12 is on file and does, and 0 and
// -7 are asked about too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeOnceTest,
    ::testing::Values(ChangeOnceCase{"ThisCardOnly", "000500", true, false, 500, "000500",
                                     colors::SkyBlue, "Out of sequence serial number", 1, 0, false},
                      ChangeOnceCase{"Forced", "500", false, true, 500, "000500", colors::Yellow,
                                     "Serial number to be forced into the card", 0, 1, false},
                      ChangeOnceCase{"LeadingDigitsOnly", "12ab", true, false, 12, "000012",
                                     colors::SkyBlue, "Out of sequence serial number", 1, 0, true},
                      ChangeOnceCase{"NotANumberIsZero", "None", true, false, 0, "000000",
                                     colors::SkyBlue, "Out of sequence serial number", 1, 0, true},
                      ChangeOnceCase{"BlanksAndSign", "  -7x", true, false, -7, "-00007",
                                     colors::SkyBlue, "Out of sequence serial number", 1, 0, true},
                      // Neither choice gives the number to a board: nothing to ask.
                      ChangeOnceCase{"NeitherChoiceClearsBoth", "42", false, false, 42, "000042",
                                     colors::MoneyGreen, "Serial number for next card", 0, 0,
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverridesTest, ChangeOnceCancelledOnlyCollapsesTheWindow) {
  s().SerialToAssign = 9;
  // The cancelled dialog still returns 500 and a ticked choice, neither of which may have an
  // effect.
  view().TempSerialAnswers = {{false, "500", false, true}};
  ChangeButtonClick(s());
  EXPECT_EQ(s().SerialToAssign, 9);
  EXPECT_EQ(s().SerialForced, 0);
  EXPECT_EQ(s().SerialJustThisCard, 0);
  EXPECT_EQ(view().SerNoCaption, "Auto");
  EXPECT_EQ(view().Height, 312);
}

// A number the file has given is named with its board and date; No, the
// answer Return gives, arms nothing.
TEST_F(OverridesTest, ChangeOnceOfAGivenNumberAnsweredNoArmsNothing) {
  // Record 13 gets a part and a date that the records around it do not have, so the ones named in
  // the question can only have come from that record.
  const std::string bytes = SerialRecords(1, 12) + SerialRecord(13, "DN-2010", "14/12/26") +
                            SerialRecords(14, 123).substr(18);
  x.dir.Write("Serial.csv", bytes);
  // Neither 13 nor 0, so a number that was armed and one that was cleared would both be noticed.
  s().SerialToAssign = 9;
  view().TempSerialAnswers = {{true, "000013", true, false}};
  view().Answers = {MessageAnswer::No};
  ChangeButtonClick(s());
  ASSERT_EQ(view().Boxes.size(), 1u);
  EXPECT_EQ(view().Boxes[0].text,
            "Serial number 000013 has already been given, to a DN-2010 board on 14/12/26.\r\n"
            "\r\nGive 000013 to the next board?");
  EXPECT_EQ(view().Boxes[0].caption, "Serial Number Used");
  EXPECT_EQ(view().Boxes[0].buttons, MessageButtons::YesNoDefaultNo);
  EXPECT_EQ(s().SerialToAssign, 9);
  EXPECT_EQ(s().SerialJustThisCard, 0);
  EXPECT_EQ(s().SerialForced, 0);
  EXPECT_EQ(view().SerNoCaption, "Auto");
  EXPECT_EQ(view().Height, 312);
  EXPECT_TRUE(x.files.AllReleased());
  EXPECT_EQ(x.FileBytes(), bytes);
}

// A repaired board may get its old number back, deliberately.
TEST_F(OverridesTest, ChangeOnceOfAGivenNumberAnsweredYesGivesItAgain) {
  view().TempSerialAnswers = {{true, "000013", false, true}};
  // The Yes lets the choice go through as for an unused number: 13 is armed with the forced flag
  // that the dialog asked for.
  view().Answers = {MessageAnswer::Yes};
  ChangeButtonClick(s());
  ASSERT_EQ(view().Boxes.size(), 1u);
  EXPECT_EQ(s().SerialToAssign, 13);
  EXPECT_EQ(s().SerialForced, 1);
  EXPECT_EQ(view().SerNoCaption, "000013");
}

TEST_F(OverridesTest, ChangeOnceTellsWhenTheFileCannotBeRead) {
  x.files.Busy = true;
  view().TempSerialAnswers = {{true, "000500", true, false}};
  // A single No ends the waiting after the first batch of attempts. The handler then says that the
  // file cannot be read and arms nothing, since the number could not be looked up;
  // ChangeAllButtonClick shows no second box in the same situation.
  view().Answers = {MessageAnswer::No};  // stop waiting for the file
  ChangeButtonClick(s());
  std::vector<std::string> shown;
  for (const auto& b : view().Boxes) shown.push_back(b.caption + ": " + b.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"File Lock: Serial File Locked, Retry?",
                                             "Error: Cannot read the serial number file"}));
  EXPECT_EQ(s().SerialJustThisCard, 0);
  EXPECT_EQ(view().SerNoCaption, "Auto");
  EXPECT_EQ(view().Height, 312);
}

// The answers are used up in order, one for each question; boxes lists what is shown in the same
// order, each as caption, colon and text.
struct RestartCase {
  const char* name;
  const char* text;
  std::vector<MessageAnswer> answers;
  std::vector<std::string> boxes;
  bool written;
};

class ChangeAllRepeatTest : public OverridesTest,
                            public ::testing::WithParamInterface<RestartCase> {};

// The sequence a marker restarts gives the number after it first: the
// operator is asked when the file gave that one already.
TEST_P(ChangeAllRepeatTest, AsksBeforeASequenceThatRepeatsNumbers) {
  const RestartCase& c = GetParam();
  view().NewSequenceAnswers = {{true, c.text}};
  view().Answers = {c.answers.begin(), c.answers.end()};
  ChangeAllButtonClick(s());
  std::vector<std::string> shown;
  for (const auto& b : view().Boxes) shown.push_back(b.caption + ": " + b.text);
  EXPECT_EQ(shown, c.boxes);
  // When nothing repeats, the first box is already the confirmation, which has no default of No,
  // so the buttons are checked only under this caption.
  if (!view().Boxes.empty() && view().Boxes[0].caption == "Serial Number Used") {
    EXPECT_EQ(view().Boxes[0].buttons, MessageButtons::YesNoDefaultNo);
  }
  // The text is converted only when a marker is expected; "000123" then becomes 123, and
  // SerialRecord formats it anew.
  const std::string marker =
      c.written ? SerialRecord(std::stoi(c.text), "New Sequence starts after here", "14/12/26")
                : "";
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123) + marker);
  EXPECT_TRUE(x.files.AllReleased());
}

// The question is about 101, the number after the marker. 100 is on file too but is not what the
// next board would get.
const char* const kAsk100 =
    "Serial Number Used: With 100 as last number on file the next board gets 000101.\r\n"
    "Serial number 000101 has already been given, to a DK-100 board on 01/02/24.\r\n\r\n"
    "Restart the sequence there?";

// A Yes to the repeat leads on to the usual confirmation, so that case needs two answers, while a
// No ends the matter at once. A marker of 123 repeats a number on file without a question, because
// no board gets the marker's own number and 124 is unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeAllRepeatTest,
    ::testing::Values(
        RestartCase{"BelowTheLastAnsweredNo", "100", {MessageAnswer::No}, {kAsk100}, false},
        RestartCase{"BelowTheLastAnsweredYes",
                    "100",
                    {MessageAnswer::Yes, MessageAnswer::Yes},
                    {kAsk100,
                     "New Serial: Set 100 as last number on file\r\n (Next unit number will be "
                     "101)"},
                    true},
        // The last number kept: the next board gets 124, which no board has.
        RestartCase{"TheLastNumberAsksNothing",
                    "000123",
                    {MessageAnswer::Yes},
                    {"New Serial: Set 123 as last number on file\r\n (Next unit number will be "
                     "124)"},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepting a choice sets its own flag and leaves the other as it was, so 500 for this card and
// then 600 as forced end with both at 1 and 600 as the number. Accepting with neither ticked
// clears both, as NeitherChoiceClearsBoth shows.
TEST_F(OverridesTest, TwoChoicesInARowLeaveBothFlagsSet) {
  view().TempSerialAnswers = {{true, "500", true, false}, {true, "600", false, true}};
  ChangeButtonClick(s());
  ChangeButtonClick(s());
  EXPECT_EQ(s().SerialToAssign, 600);
  EXPECT_EQ(s().SerialJustThisCard, 1);
  EXPECT_EQ(s().SerialForced, 1);
}

TEST_F(OverridesTest, ChangeAllWritesTheMarkerAndTheNextBoardFollowsIt) {
  view().NewSequenceAnswers = {{true, "2000"}};
  view().Answers = {MessageAnswer::Yes};
  ChangeAllButtonClick(s());
  EXPECT_EQ(view().NewSequenceFile, s().SerialFilePath);
  EXPECT_EQ(view().NewSequenceInitial, "000123");
  ASSERT_EQ(view().Boxes.size(), 1u);
  EXPECT_EQ(view().Boxes[0].text,
            "Set 2000 as last number on file\r\n (Next unit number will be 2001)");
  EXPECT_EQ(view().Boxes[0].caption, "New Serial");
  EXPECT_EQ(view().Boxes[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123) +
                               SerialRecord(2000, "New Sequence starts after here", "14/12/26"));
  // The label shows the number now last on file, 2000, and not the 2001 that the next board gets;
  // the hint tells the operator so.
  EXPECT_EQ(view().SerNoCaption, "2000");
  EXPECT_EQ(view().SerNoColor, colors::SkyBlue);
  EXPECT_EQ(view().SerNoHint, "Serial Number follows this one");
  EXPECT_EQ(view().Height, 312);
  EXPECT_TRUE(x.files.AllReleased());
  EXPECT_EQ(s().SerialToAssign, 0) << "Change All sets no override";

  // Reads the file as the next board's transaction would: the marker counts as the last record and
  // gives 2000, so the board gets 2001.
  SerNoFile next(s());
  EXPECT_EQ(next.ReadLastSerNo() + 1, 2001);
}

struct AbandonCase {
  const char* name;
  bool accepted;
  const char* text;
  // Yes also in the cases where no question should come: a confirmation shown by mistake would
  // then write a marker, and the file's bytes would give it away.
  MessageAnswer confirm;
  std::vector<std::string> boxes;
};

class ChangeAllAbandonTest : public OverridesTest,
                             public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(ChangeAllAbandonTest, WritesNothingAndReleasesTheFile) {
  view().NewSequenceAnswers = {{GetParam().accepted, GetParam().text}};
  view().Answers = {GetParam().confirm};
  ChangeAllButtonClick(s());
  std::vector<std::string> shown;
  for (const auto& b : view().Boxes) shown.push_back(b.caption + ": " + b.text);
  EXPECT_EQ(shown, GetParam().boxes);
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123));
  EXPECT_TRUE(x.files.AllReleased());
  // One opening is enough: the last number is read before the dialog comes up, and giving up
  // afterwards does not open the file again.
  EXPECT_EQ(x.files.Opened.size(), 1u);
  EXPECT_EQ(view().SerNoCaption, "Auto");
  EXPECT_EQ(view().Height, 312);
}

// 1000 lies above every number on file, so AnsweredNo meets the confirmation alone. "12a" is
// refused as a whole here, whereas ChangeButtonClick takes the leading digits of such text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeAllAbandonTest,
    ::testing::Values(
        AbandonCase{"Cancelled", false, "2000", MessageAnswer::Yes, {}},
        AbandonCase{
            "AnsweredNo",
            true,
            "1000",
            MessageAnswer::No,
            {"New Serial: Set 1000 as last number on file\r\n (Next unit number will be 1001)"}},
        AbandonCase{"NotAWholeNumber",
                    true,
                    "12a",
                    MessageAnswer::Yes,
                    {"Error: '12a' is not a valid integer value"}},
        AbandonCase{
            "Empty", true, "", MessageAnswer::Yes, {"Error: '' is not a valid integer value"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverridesTest, ChangeAllEndsQuietlyWhenTheOperatorStopsWaiting) {
  x.files.Busy = true;
  view().Answers = {MessageAnswer::No};
  // Queued although it should not be used: finding it still there after the click shows that the
  // handler gets hold of the file before it opens the dialog.
  view().NewSequenceAnswers = {{true, "2000"}};
  ChangeAllButtonClick(s());
  ASSERT_EQ(view().Boxes.size(), 1u);
  EXPECT_EQ(view().Boxes[0].text, "Serial File Locked, Retry?");
  EXPECT_EQ(view().NewSequenceAnswers.size(), 1u) << "the dialog is not shown";
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123));
  EXPECT_EQ(view().Height, 312);
}

TEST_F(OverridesTest, ChangeAllTellsTheOperatorWhenTheMarkerCannotBeWritten) {
  const std::string bytes = SerialRecords(1, 123);
  // The file reads normally and gives 123, so the dialog and the confirmation run as usual and
  // only the append fails.
  x.files.Provide = [&](const std::string& path) {
    int fd = FileThatRefusesToGrow(path, bytes);
    EXPECT_GE(fd, 0);
    return fd;
  };
  view().NewSequenceAnswers = {{true, "2000"}};
  view().Answers = {MessageAnswer::Yes};
  ChangeAllButtonClick(s());
  ASSERT_EQ(view().Boxes.size(), 2u);
  EXPECT_EQ(view().Boxes[1].text, "Cannot write serial number to file");
  EXPECT_EQ(view().Boxes[1].caption, "Error");
  // The label changes only after the marker has been written, so a failed write does not show the
  // operator a number that is not on file.
  EXPECT_EQ(view().SerNoCaption, "Auto");
  EXPECT_TRUE(x.files.AllReleased());
}

}  // namespace
