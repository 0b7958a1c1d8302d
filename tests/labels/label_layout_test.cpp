/*
 * Follows a run record to a printable label without a printer: LabelFor picks the kind and
 * content, WrapText and FitLines break text by columns, LayOutLabel places it in dots, and
 * LabelJobFor adds the configured size and a file name. The expected values come from the record
 * LabelRun builds. The parameterized layout tests run once for each size and symbology listed
 * after them and share ExpectInside for the geometry.
 */
#include "labels/label_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "labels/label_content.h"
#include "labels/label_runs.h"

namespace {

// Three bytes in UTF-8 but one column wide, so byte offsets and widths differ below.
const char* const kEllipsis = "\xE2\x80\xA6";

// The line break after each text lets a test ask for the end of one: "004711\n" is not found in a
// longer number.
std::string AllText(const LabelLayout& layout) {
  std::string all;
  for (const LabelText& text : layout.Texts) all += text.Text + "\n";
  return all;
}

TEST(LabelContentTest, PassedRunGetsSerialLabelFailedRunRejectTag) {
  const auto serial = LabelFor(LabelRun(verdict::kPassed));
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->Kind, LabelKind::SerialLabel);
  EXPECT_EQ(serial->Serial, "004711");
  EXPECT_EQ(serial->Date, "2027-01-05");
  // Taken from EndedAt, 08:12:34.567, and cut to minutes; the run started at 08:10.
  EXPECT_EQ(serial->Time, "08:12");
  EXPECT_EQ(serial->Operator, "tester");

  RunRecord failed = LabelRun(verdict::kFailed, "No hopper\r\n");
  failed.OperatorBadge = "B-0042";
  const auto tag = LabelFor(failed);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Kind, LabelKind::RejectTag);
  // The report's closing \r\n leaves neither a stray character nor an empty second line.
  EXPECT_EQ(tag->Reason, (std::vector<std::string>{"Failure reason is: No hopper"}));
  EXPECT_EQ(tag->Operator, "B-0042");  // the signed-in operator before the account
}

TEST(LabelContentTest, NoLabelForAbandonedRunNorPassedBoardWithoutNumber) {
  EXPECT_FALSE(LabelFor(LabelRun(verdict::kAbandoned)));
  RunRecord unnumbered = LabelRun(verdict::kPassed);
  unnumbered.SerialWritten.reset();
  EXPECT_FALSE(LabelFor(unnumbered));
  unnumbered.Verdict = verdict::kFailed;
  const auto tag = LabelFor(unnumbered);
  ASSERT_TRUE(tag);  // a failed board is tagged with or without a number
  EXPECT_EQ(tag->Serial, "");
}

TEST(LabelContentTest, SelfTestBreakdownLinesAndIllFormedBytesArePrintable) {
  RunRecord r = LabelRun(verdict::kFailed);
  // One input for several rules: the blank line is dropped, leading spaces are kept, a byte that
  // is not UTF-8 becomes '?' and a tab becomes a space.
  r.FailureReport =
      "Failure reason is: Self test\r\nSelf test failures:\r\n  Code 0x0004\r\n\r\n"
      "bad \xFF byte\ttab";
  const auto tag = LabelFor(r);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Reason,
            (std::vector<std::string>{"Failure reason is: Self test",
                                      "Self test failures:", "  Code 0x0004", "bad ? byte tab"}));
}

TEST(WrapTextTest, BreaksAtSpacesAndInsideOverlongWords) {
  EXPECT_EQ(WrapText("the quick brown fox", 10),
            (std::vector<std::string>{"the quick", "brown fox"}));
  // The 12 letters are cut into 5 and 5, and the remaining "kl" shares its line with "xy", which
  // fills exactly 5 columns.
  EXPECT_EQ(WrapText("abcdefghijkl xy", 5), (std::vector<std::string>{"abcde", "fghij", "kl xy"}));
  EXPECT_TRUE(WrapText("   ", 5).empty());
}

TEST(WrapTextTest, CountsCharactersNotBytesAndWideLettersTwice) {
  // Cyrillic: two bytes a letter, one column.
  EXPECT_EQ(WrapText("Плата неисправна", 8), (std::vector<std::string>{"Плата", "неисправ", "на"}));
  EXPECT_EQ(TextColumns("Плата"), 5);
  // Chinese: three bytes a letter, two columns; never split inside a letter.
  EXPECT_EQ(TextColumns("电路板"), 6);
  // Two letters take 4 of the 5 columns; the fifth stays empty because a third letter would need
  // two.
  EXPECT_EQ(WrapText("电路板故障", 5), (std::vector<std::string>{"电路", "板故", "障"}));
}

TEST(FitLinesTest, LastKeptLineEndsInEllipsisWithinWidth) {
  const auto fitted = FitLines({"aaaa bbbb", "cccc dddd", "eeee"}, 9, 2);
  ASSERT_EQ(fitted.size(), 2u);
  // "cccc dddd" already fills 9 columns, so its last letter gives way to the ellipsis: 8 + 1 = 9.
  EXPECT_EQ(fitted[1], std::string("cccc ddd") + kEllipsis);
  EXPECT_EQ(TextColumns(fitted[1]), 9);
  // Nothing is cut when the lines fit, so no ellipsis is added.
  EXPECT_EQ(FitLines({"a", "b"}, 9, 2), (std::vector<std::string>{"a", "b"}));
}

struct SizeCase {
  // Width and height in thousandths of an inch, then dpi: {2000, 1000, 203} is 406 dots wide.
  LabelSize Size;
  Symbology Code;
};

class LabelLayoutTest : public ::testing::TestWithParam<SizeCase> {};

// Everything lies on the label, texts do not overlap codes, every line is
// within its width in the fixed pitch, and the label says what it must.
void ExpectInside(const LabelLayout& layout) {
  for (const LabelCode& code : layout.Codes) {
    EXPECT_GE(code.X, 0);
    EXPECT_GE(code.Y, 0);
    EXPECT_LE(code.X + code.Width, layout.WidthDots);
    EXPECT_LE(code.Y + code.Height, layout.HeightDots);
    EXPECT_GE(code.ModuleDots, 1);
  }
  for (const LabelText& text : layout.Texts) {
    SCOPED_TRACE(text.Text);
    EXPECT_GE(text.X, 0);
    EXPECT_LE(text.Y + text.HeightDots, layout.HeightDots);
    // A column is 3/5 of the text height wide: 10 columns at 20 dots take 120 dots.
    EXPECT_LE(text.X + TextColumns(text.Text) * text.HeightDots * 3 / 5, layout.WidthDots);
    // In whole dots this asks for at least 12 at 203 dpi and 18 at 300 dpi.
    EXPECT_GE(text.HeightDots, 65 * layout.Dpi / 1000 - 1);  // readable: 4.7 pt and more
    for (const LabelCode& code : layout.Codes) {
      // Two boxes are apart when the text ends above the code, starts below it, ends left of it or
      // starts right of it; touching edges are allowed.
      const bool apart = text.Y + text.HeightDots <= code.Y || text.Y >= code.Y + code.Height ||
                         text.X + TextColumns(text.Text) * text.HeightDots * 3 / 5 <= code.X ||
                         text.X >= code.X + code.Width;
      EXPECT_TRUE(apart);
    }
  }
}

TEST_P(LabelLayoutTest, SerialLabelHoldsNumberAsTextAndCode) {
  const auto label = LabelFor(LabelRun(verdict::kPassed));
  const LabelLayout layout = LayOutLabel(*label, GetParam().Size, GetParam().Code);
  EXPECT_EQ(layout.WidthDots, GetParam().Size.WidthDots());
  ASSERT_EQ(layout.Codes.size(), 1u);
  EXPECT_EQ(layout.Codes[0].Kind, GetParam().Code);
  EXPECT_EQ(layout.Codes[0].Data, "004711");
  const std::string all = AllText(layout);
  for (const char* text : {"004711\n", "Part DN-2010-12V", "2027-01-05", "line1-a"})
    EXPECT_NE(all.find(text), std::string::npos) << text << " in\n" << all;
  ExpectInside(layout);
}

TEST_P(LabelLayoutTest, RejectTagHoldsReasonDetailsAndRunCode) {
  RunRecord r = LabelRun(verdict::kFailed, "No hopper");
  r.OperatorBadge = "Ana";
  const LabelLayout layout = LayOutLabel(*LabelFor(r), GetParam().Size, GetParam().Code);
  ASSERT_EQ(layout.Codes.size(), 1u);
  // The tag carries a QR code whatever symbology the case names; that choice applies to the serial
  // label.
  EXPECT_EQ(layout.Codes[0].Kind, Symbology::Qr);
  EXPECT_EQ(layout.Codes[0].Data, r.Id);
  const std::string all = AllText(layout);
  for (const char* text : {"REJECT", "SN 004711", "DN-2010-12V", "2027-01-05 08:12", "line1-a",
                           "Operator Ana", "No hopper"})
    EXPECT_NE(all.find(text), std::string::npos) << text << " in\n" << all;
  // A short reason has to fit uncut even on the 2 x 1 inch tag.
  EXPECT_EQ(all.find(kEllipsis), std::string::npos);
  ExpectInside(layout);
}

TEST_P(LabelLayoutTest, OverlongReasonIsCutWithEllipsisOnTheTag) {
  std::string reason;
  while (reason.size() < 3000) reason += "Meter not found on the board 电路板 ";
  const LabelLayout layout =
      LayOutLabel(*LabelFor(LabelRun(verdict::kFailed, reason)), GetParam().Size, GetParam().Code);
  ASSERT_FALSE(layout.Texts.empty());
  // Relies on the reason being laid out last; its final three bytes are then the ellipsis.
  const std::string& last = layout.Texts.back().Text;
  EXPECT_EQ(last.substr(last.size() - 3), kEllipsis) << last;
  EXPECT_NE(AllText(layout).find("Failure reason is: Meter"), std::string::npos);
  ExpectInside(layout);
}

// Each symbology meets both label sizes and both densities across the four cases.
INSTANTIATE_TEST_SUITE_P(Sizes, LabelLayoutTest,
                         ::testing::Values(SizeCase{{2000, 1000, 203}, Symbology::Code128},
                                           SizeCase{{2000, 1000, 300}, Symbology::DataMatrix},
                                           SizeCase{{4000, 2000, 203}, Symbology::DataMatrix},
                                           SizeCase{{4000, 2000, 300}, Symbology::Code128}));

}  // namespace

#include "labels/label_job.h"

namespace {

TEST(LabelJobTest, SizeFollowsKindAndFileNameIsSafe) {
  LineSettings settings;
  settings.SerialSize = {2000, 1000, 300};
  settings.RejectSize = {4000, 2000, 203};
  const auto serial = LabelJobFor(LabelRun(verdict::kPassed), settings);
  ASSERT_TRUE(serial);
  // 2000 thousandths of an inch at 300 dpi are 600 dots; the tag below gets 4000 at 203 dpi, 812
  // dots.
  EXPECT_EQ(serial->Layout.WidthDots, 600);
  EXPECT_EQ(serial->FileStem, "20270105-081234-serial-004711-6f1c2a9e");
  RunRecord hostile = LabelRun(verdict::kFailed, "x");
  hostile.Id = "../../etc/passwd";
  hostile.EndedAt = "2027-01-05T08:12:34/../..";
  const auto tag = LabelJobFor(hostile, settings);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Layout.WidthDots, 812);
  // The time keeps its digits up to the seconds, and the id loses dots and slashes before it is
  // cut to eight characters: "etcpasswd" becomes "etcpassw". No path separator is left in the
  // name.
  EXPECT_EQ(tag->FileStem, "20270105-081234-reject-004711-etcpassw");
}

}  // namespace
