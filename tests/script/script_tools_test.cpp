/*
 * Checks the steps by which script text becomes something to run: escapes and numbers are decoded,
 * a line's arguments are taken one after another, and whole scenarios are parsed into steps or
 * numbered errors. The last test covers the transcript, which shows paths by aliases. The parsers
 * are called directly on strings, and no scenario is run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scenario.h"
#include "script_text.h"
#include "scripted_station.h"
#include "transcript.h"

namespace {

TEST(ScriptTextTest, EscapesReadBackToTheSameText) {
  // The blank after \x01 is needed: a C++ hex escape takes every hex digit that follows, so it
  // would swallow the e of "end".
  const std::string raw = "Failure: \"x\"\r\n\tpath\\name \x01 end";
  std::string back, error;
  ASSERT_TRUE(Unescape(Escape(raw), &back, &error)) << error;
  EXPECT_EQ(back, raw);
  // The round trip alone would miss a mistake made alike in both directions, so the written form
  // is checked too.
  EXPECT_EQ(Escape("a\r\nb"), "a\\r\\nb");
}

TEST(ScriptTextTest, BadEscapesAreRefused) {
  // After C++ has read these literals, Unescape sees a lone backslash at the end, an unknown
  // letter, a single hex digit and two letters that are not hex.
  for (const char* bad : {"abc\\", "\\q", "\\x4", "\\xZZ"}) {
    std::string raw, error;
    EXPECT_FALSE(Unescape(bad, &raw, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ScriptTextTest, Int32Values) {
  // Accepted values run from -2^31 to 2^32-1, and those above 2^31-1 wrap to negative: 4294967295
  // gives -1, while 4294967296 is refused.
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0x0301000C", true, 0x0301000C},
      {"-2", true, -2},
      {"0xFFFFFFFF", true, -1},
      {"4294967295", true, -1},
      {"-2147483648", true, INT32_MIN},
      {"4294967296", false, 0},
      {"-2147483649", false, 0},
      {"12ab", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"-", false, 0},
      {"0x12", true, 18},
  };
  for (const auto& c : cases) {
    // No case expects 7, so a parse that reports success without storing a value fails.
    int32_t value = 7;
    EXPECT_EQ(ParseInt32(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(LineArgsTest, QuotedTextsKeepTheirBlanksAndBareOnesLoseTrailingBlanks) {
  std::string text;
  // Blanks outside the quotes are skipped and the two inside are kept; the escapes become a real
  // line end.
  LineArgs quoted("  \"  Unknown software loaded\\r\\n\"  ");
  ASSERT_TRUE(quoted.Text(&text, "text")) << quoted.Error();
  EXPECT_EQ(text, "  Unknown software loaded\r\n");

  LineArgs bare(" No hopper\\r\\n   ");
  ASSERT_TRUE(bare.Text(&text, "text"));
  EXPECT_EQ(text, "No hopper\r\n");

  LineArgs empty(" \"\"");
  ASSERT_TRUE(empty.Text(&text, "text"));
  EXPECT_EQ(text, "");

  // Text takes the rest of the line, so words after the closing quote are an error, as is a quote
  // left open.
  LineArgs trailing("\"a\" b");
  EXPECT_FALSE(trailing.Text(&text, "text"));
  LineArgs open("\"a b");
  EXPECT_FALSE(open.Text(&text, "text"));
}

TEST(LineArgsTest, WordsMayBeQuoted) {
  // Each call goes on where the last one stopped: Word takes the quoted part with its blank,
  // Choice stores the index of "yes" in its list, and End then finds nothing left.
  LineArgs args("\"12 ab\" yes");
  std::string word;
  ASSERT_TRUE(args.Word(&word, "number"));
  EXPECT_EQ(word, "12 ab");
  int choice = -1;
  ASSERT_TRUE(args.Choice({"yes", "no"}, &choice, "answer"));
  EXPECT_EQ(choice, 0);
  EXPECT_TRUE(args.End());
}

TEST(ParseScenarioTest, EveryBadLineIsReportedWithItsNumberAndNothingIsKept) {
  std::vector<Step> steps;
  std::vector<std::string> errors;
  const std::string scenario =
      "# comment\n"
      "data d\n"
      "   # indented comment\n"
      "expect verdict maybe\n"
      "\n"
      "board SelfTest 0x12 extra\r\n"
      "run limit\n";
  EXPECT_FALSE(ParseScenario(scenario, &steps, &errors));
  ASSERT_EQ(errors.size(), 3u);
  // rfind with position 0 tests only the start of the message.
  EXPECT_EQ(errors[0].rfind("line 4: expect: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("line 6: board: unexpected \"extra\"", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2].rfind("line 7: run: missing ticks", 0), 0u) << errors[2];
}

// Every expectation's words, well formed and not; the checks themselves
// run in the scenarios.
TEST(ParseScenarioTest, ExpectationsTakeTheirOwnWords) {
  struct Case {
    const char* line;
    bool parses;
  };
  // Arguments are checked while parsing, so "many" and "five" fail before anything runs. A quoted
  // empty text counts as an argument, but a missing one does not.
  const Case cases[] = {
      {"expect verdict passed", true},
      {"expect not verdict failed", true},
      {"expect failure \"No hopper\\r\\n\"", true},
      {"expect report \"\"", true},
      {"expect transcript \"title: x\"", true},
      {"expect not log \"USB Checked\"", true},
      {"expect serial-last \"000005,14/12/26,DN-2010\"", true},
      {"expect serial-lines 4", true},
      {"expect serial-lines many", false},
      {"expect registry 000124", true},
      {"expect registry-absent", true},
      {"expect registry-absent 000124", false},
      {"expect serno colour clMoneyGreen", true},
      {"expect serno size 12", false},
      {"expect last-serno 000005", true},
      {"expect final-stage-text \"done\"", true},
      {"expect title \"Program the USB Interface\"", true},
      {"expect instruction \"Press Next\"", true},
      {"expect card-serial 5", true},
      {"expect card-serial five", false},
      {"expect tool starts 1", true},
      {"expect tool downloads 2", true},
      {"expect tool open", true},
      {"expect tool closed", true},
      {"expect tool image <data>/kelpausb.a37", true},
      {"expect tool image", false},
      {"expect tool runs", false},
      {"expect startup-failure \"No data\"", true},
      {"expect weather fine", false},
      {"expect not", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Fresh for each case, so one line's errors cannot count against the next.
    std::vector<Step> steps;
    std::vector<std::string> errors;
    EXPECT_EQ(ParseScenario(std::string(c.line) + "\n", &steps, &errors), c.parses);
    EXPECT_EQ(errors.empty(), c.parses);
  }
  std::vector<Step> steps;
  std::vector<std::string> errors;
  EXPECT_FALSE(ParseScenario("expect weather fine\n", &steps, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("unknown expectation \"weather\""), std::string::npos) << errors[0];
}

TEST(TranscriptTest, PathsShowByTheirAliasesLongestFirst) {
  Transcript t(true);
  // The shorter path is added first on purpose: replaced in that order, the data file would show
  // as <temp>/data/Serial.csv.
  t.AddAlias("/tmp/run1", "<temp>");
  t.AddAlias("/tmp/run1/data", "<data>");
  EXPECT_EQ(t.Aliased("Get Serial from /tmp/run1/data/Serial.csv, keep /tmp/run1/registry.ini"),
            "Get Serial from <data>/Serial.csv, keep <temp>/registry.ini");
  // The entry is kept as kind, colon and text, with aliases already applied, and Has is asked for
  // that form.
  t.Add("log", "File /tmp/run1/data/Serial.csv");
  EXPECT_TRUE(t.Has("log: File <data>/Serial.csv"));
}

}  // namespace
