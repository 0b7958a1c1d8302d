/*
 * Checks the two layers the flash automation uses to reach another program's windows: matching a
 * window's text against a pattern, and searching the simulated desktop for the first window that
 * matches. The matching cases call WindowTextMatches directly. The search tests build windows by
 * hand in SimDesktop, call FindWindowByText, and look at both its return value and
 * Station::FoundWindow, which keeps the last result. ClickButton is tested on top, since it has to
 * find a button before it can press it.
 */
#include "flashtool/flash_tool_windows.h"

#include <gtest/gtest.h>

#include "flash_fixture.h"

namespace {

struct MatchCase {
  const char* text;
  const char* pattern;
  bool matches;
};

class WindowTextMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WindowTextMatchTest, FollowsStarAndWholeTextRules) {
  const MatchCase& c = GetParam();
  // Both texts are printed in quotes because several cases differ by just a trailing space, which
  // would not show otherwise.
  EXPECT_EQ(WindowTextMatches(c.text, c.pattern), c.matches)
      << '"' << c.text << "\" vs \"" << c.pattern << '"';
}

INSTANTIATE_TEST_SUITE_P(Patterns, WindowTextMatchTest,
                         ::testing::Values(
                             // A star pattern is a prefix; the main window's title goes on after
                             // "FLASHSimple ", the final message's title stops there.
                             MatchCase{"FLASHSimple 2.10", "FLASHSimple *", true},
                             MatchCase{"FLASHSimple ", "FLASHSimple *", true},
                             MatchCase{"FLASHSimple", "FLASHSimple *", false},
                             MatchCase{"FLASHSimple 2.10", "FLASHSimple", false},
                             MatchCase{"FLASHSimple", "FLASHSimple", true},
                             // Letter case is ignored in both kinds.
                             MatchCase{"flash progress", "FLASH Progress", true},
                             MatchCase{"flashsimple v3", "FLASHSimple *", true},
                             MatchCase{"READY", "Read*", true},
                             MatchCase{"Ready, press Terminate", "Read*", true},
                             // Whole-text patterns need the whole text, no more and no less.
                             MatchCase{"FLASH Progress ", "FLASH Progress", false},
                             MatchCase{"FLASH Progress.", "FLASH Progress", false},
                             MatchCase{"FLASH Progres", "FLASH Progress", false},
                             MatchCase{"", "OK", false}, MatchCase{"Rea", "Read*", false},
                             MatchCase{"", "Read*", false}, MatchCase{"Reading", "Read", false},
                             MatchCase{"anything", "*", true}, MatchCase{"", "", true},
                             MatchCase{"x", "", false}));

class FindWindowTest : public ::testing::Test {
 protected:
  FlashFixture f;
  SimDesktop& d = f.desktop;
};

// With kNoWindow as the parent the search covers top-level windows alone. The child with the very
// title looked for must be passed over until a top-level window carries it.
TEST_F(FindWindowTest, TopLevelSearchSkipsChildren) {
  WindowHandle main = d.AddWindow("Station");
  d.AddChild(main, "FLASH Progress");
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, "FLASH Progress"), kNoWindow);
  WindowHandle progress = d.AddWindow("flash progress");
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, "FLASH Progress"), progress);
  EXPECT_EQ(f.s().FoundWindow, progress);
}

TEST_F(FindWindowTest, DescendantSearchReachesGrandchildrenOfThatParentOnly) {
  WindowHandle progress = d.AddWindow("FLASH Progress");
  WindowHandle panel = d.AddChild(progress, "panel");
  WindowHandle status = d.AddChild(panel, "Ready");
  WindowHandle other = d.AddWindow("Other");
  d.AddChild(other, "Read elsewhere");
  EXPECT_EQ(FindWindowByText(f.s(), progress, "Read*"), status);
  // The status window's "Ready" lies under the other parent, and "Read elsewhere" is not the whole
  // text "Ready", so neither may be returned.
  EXPECT_EQ(FindWindowByText(f.s(), other, "Ready"), kNoWindow);
}

TEST_F(FindWindowTest, TakesTheFirstMatchAndStopsThere) {
  WindowHandle first = d.AddWindow("FLASHSimple 1");
  d.AddWindow("FLASHSimple 2");
  d.AddWindow("Later");
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, "FLASHSimple *"), first);
  // One text read proves that the search ended at the first window: the second would match as
  // well, and the third would cost a needless read.
  EXPECT_EQ(d.TextReads, 1);
}

// A miss must overwrite FoundWindow, or a caller reading it later would act on the window of an
// earlier search.
TEST_F(FindWindowTest, NotFoundClearsTheEarlierResult) {
  WindowHandle w = d.AddWindow("Operation messages");
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, "Operation messages"), w);
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, "FLASHSimple"), kNoWindow);
  EXPECT_EQ(f.s().FoundWindow, kNoWindow);
}

// The title has 1029 characters, of which the first 1023, all 'A', are compared. The full title as
// a pattern therefore fails, while 1023 letters 'a' match as the whole text, letter case being
// ignored.
TEST_F(FindWindowTest, ReadsAtMost1023Characters) {
  const std::string longTitle = std::string(1023, 'A') + "BCDEFG";
  WindowHandle w = d.AddWindow(longTitle);
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, longTitle.c_str()), kNoWindow);
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, std::string(1023, 'a').c_str()), w);
}

TEST_F(FindWindowTest, SearchInAWindowThatIsGoneFindsNothing) {
  WindowHandle progress = d.AddWindow("FLASH Progress");
  d.AddChild(progress, "Terminate");
  d.Destroy(progress);
  EXPECT_EQ(FindWindowByText(f.s(), progress, "Terminate"), kNoWindow);
}

// A title can still be read from a window that does not answer, but its children can't be
// searched. Callers can so tell a busy window from one that has gone.
TEST_F(FindWindowTest, WindowThatDoesNotAnswerIsFoundByTitleButNotSearched) {
  WindowHandle w = d.AddWindow("FLASH Progress");
  d.AddChild(w, "Terminate");
  d.SetResponding(w, false);
  EXPECT_EQ(FindWindowByText(f.s(), kNoWindow, "FLASH Progress"), w);
  EXPECT_EQ(FindWindowByText(f.s(), w, "Terminate"), kNoWindow);
  EXPECT_EQ(d.UnansweredCalls, 2);
}

TEST_F(FindWindowTest, ClickButtonPressesOnlyAFoundButton) {
  int pressed = 0;
  WindowHandle message = d.AddWindow("FLASHSimple");
  // Adds 10 where the right button adds 1, so the final count of 1 rules out a press of Cancel as
  // well as a double press.
  d.AddChild(message, "Cancel", [&] { pressed += 10; });
  ClickButton(f.s(), message, "OK");
  EXPECT_TRUE(d.Clicks.empty());
  d.AddChild(message, "ok", [&] { ++pressed; });
  ClickButton(f.s(), message, "OK");
  EXPECT_EQ(pressed, 1);
  // The desktop records the button's own text, "ok", not the pattern "OK" it was found by.
  EXPECT_EQ(d.Clicks, std::vector<std::string>{"ok"});
}

}  // namespace
