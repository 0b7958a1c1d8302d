/*
 * Checks which texts DiagLog turns into lines and which lines it keeps: a text equal to the last
 * one logged is dropped, only the newest 400 lines remain, and an over-long text is cut. Each test
 * fills a fresh log and reads the outcome back through Lines or Text.
 */
#include "diag/diag_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const DiagLog& log) {
  return {log.Lines().begin(), log.Lines().end()};
}

TEST(DiagLogTest, ImmediateRepeatIsDroppedButNotALaterOne) {
  DiagLog log;
  log.DiagPrintf("A");
  log.DiagPrintf("A");
  log.DiagPrintf("B");
  // B stands in between, so this A no longer equals the last text and is kept.
  log.DiagPrintf("A");
  EXPECT_EQ(LinesOf(log), (std::vector<std::string>{"A", "B", "A"}));
}

TEST(DiagLogTest, EmptyTextCountsAsATextOfItsOwn) {
  DiagLog log;
  log.DiagAppend("");  // the last text starts empty: the first empty text repeats it
  EXPECT_TRUE(log.Lines().empty());
  log.DiagAppend("x");
  log.DiagAppend("");
  log.DiagAppend("");
  EXPECT_EQ(LinesOf(log), (std::vector<std::string>{"x", ""}));
}

TEST(DiagLogTest, KeepsTheNewest400Lines) {
  DiagLog log;
  // The number makes each text differ from the one before, so none is dropped as a repeat and only
  // the limit removes a line.
  for (int i = 1; i <= 401; ++i) log.DiagPrintf("line %d", i);
  ASSERT_EQ(log.Lines().size(), 400u);
  EXPECT_EQ(log.Lines().front(), "line 2");
  EXPECT_EQ(log.Lines().back(), "line 401");
}

TEST(DiagLogTest, LineBreaksInsideATextCountAsWindowLines) {
  DiagLog log;
  for (int i = 1; i <= 399; ++i) log.DiagPrintf("line %d", i);
  // The 399 lines and these three make 402, so the two oldest go and the new ones sit at 397 to
  // 399.
  log.DiagPrintf("two\r\nparts\r\n");  // "two", "parts" and an empty line
  ASSERT_EQ(log.Lines().size(), 400u);
  EXPECT_EQ(log.Lines().front(), "line 3");
  EXPECT_EQ(log.Lines()[397], "two");
  EXPECT_EQ(log.Lines()[398], "parts");
  EXPECT_EQ(log.Lines()[399], "");
}

TEST(DiagLogTest, SwitchedOffLeavesNoLineAndKeepsTheLastText) {
  DiagLog log;
  log.DiagPrintf("port open");
  log.DiagLogEnabled = false;
  log.DiagPrintf("dropped");
  EXPECT_EQ(LinesOf(log), (std::vector<std::string>{"port open"}));
  log.DiagLogEnabled = true;
  log.DiagPrintf("port open");  // still equals the last text logged while on
  log.DiagPrintf("dropped");    // never became the last text
  EXPECT_EQ(LinesOf(log), (std::vector<std::string>{"port open", "dropped"}));
}

TEST(DiagLogTest, OverLongTextIsCutToTheBuffer) {
  DiagLog log;
  std::string longText(5000, 'x');
  log.DiagPrintf("%s", longText.c_str());
  ASSERT_EQ(log.Lines().size(), 1u);
  // One place of the buffer goes to the terminator, hence the length of kBufferSize - 1.
  EXPECT_EQ(log.Lines()[0], std::string(DiagLog::kBufferSize - 1, 'x'));
  // A second text that differs only beyond the cut is a repeat of the first.
  log.DiagPrintf("%sy", longText.c_str());
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(DiagLogTest, FormatsLikePrintfAndAddsNothing) {
  DiagLog log;
  log.DiagPrintf("FT_Open status %d handle %08x %04x %s", 2, 0xbeefu, 0x1au, "Kelpa");
  EXPECT_EQ(LinesOf(log),
            (std::vector<std::string>{"FT_Open status 2 handle 0000beef 001a Kelpa"}));
  // The text of a single line carries no line end.
  EXPECT_EQ(log.Text(), "FT_Open status 2 handle 0000beef 001a Kelpa");
}

}  // namespace
