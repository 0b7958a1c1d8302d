#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scenario.h"
#include "script_text.h"
#include "scripted_station.h"
#include "sim_timers.h"
#include "station/report_failure.h"
#include "transcript.h"

namespace {

// Two timers as the station has them: a 10 ms one added first, a 100 ms
// one second. Each firing is recorded with the time it came.
struct TimerBench {
  int64_t now = 0;
  SimTimers timers{now, [this](int64_t ms) { now += ms; }};
  std::vector<std::pair<char, int64_t>> fired;
  int fast = timers.Add("fast", 10, [this] { fired.emplace_back('f', now); });
  int slow = -1;

  std::vector<std::pair<char, int64_t>> Between(int64_t from, int64_t to) const {
    std::vector<std::pair<char, int64_t>> out;
    for (const auto& f : fired)
      if (f.second >= from && f.second <= to) out.push_back(f);
    return out;
  }
};

TEST(SimTimersTest, EqualTimesFireInTheOrderTheTimersWereAdded) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] { b.fired.emplace_back('s', b.now); });
  EXPECT_FALSE(b.timers.RunUntil(100, nullptr));
  ASSERT_EQ(b.fired.size(), 11u);
  EXPECT_EQ(b.fired[9], std::make_pair('f', int64_t{100}));
  EXPECT_EQ(b.fired[10], std::make_pair('s', int64_t{100}));
  EXPECT_EQ(b.now, 100);
}

// A handler that blocks for 250 ms: every overdue timer fires once when it
// returns, then keeps its period from then on; the missed ticks are lost.
TEST(SimTimersTest, TicksMissedWhileAHandlerBlocksAreNotMadeUp) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] {
    b.fired.emplace_back('s', b.now);
    if (b.now == 100) b.now += 250;
  });
  b.timers.RunUntil(400, nullptr);
  const std::vector<std::pair<char, int64_t>> expected = {
      {'f', 350}, {'s', 350}, {'f', 360}, {'f', 370}, {'f', 380}, {'f', 390}, {'f', 400}};
  EXPECT_EQ(b.Between(101, 400), expected);
}

// Starting a timer from its own handler (the action timer is stopped and
// started around a modal window or the serial file's retries) sets its
// next time one period after the moment of the start.
TEST(SimTimersTest, ARestartInsideTheHandlerHasTheLastWord) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] {
    b.fired.emplace_back('s', b.now);
    if (b.now == 100) {
      b.timers.Stop(b.slow);
      b.now += 50;
      b.timers.Start(b.slow);
    }
  });
  b.timers.RunUntil(400, nullptr);
  std::vector<int64_t> slowTimes;
  for (const auto& f : b.fired)
    if (f.first == 's') slowTimes.push_back(f.second);
  EXPECT_EQ(slowTimes, (std::vector<int64_t>{100, 250, 350}));
}

TEST(SimTimersTest, AStoppedTimerIsSilentAndStopEndsTheRunAtTheEvent) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] { b.fired.emplace_back('s', b.now); });
  b.timers.Stop(b.fast);
  EXPECT_TRUE(b.timers.RunUntil(1000, [&b] { return b.fired.size() == 2; }));
  EXPECT_EQ(b.now, 200);
  EXPECT_EQ(b.fired, (std::vector<std::pair<char, int64_t>>{{'s', 100}, {'s', 200}}));
}

TEST(ScriptTextTest, EscapesReadBackToTheSameText) {
  const std::string raw = "Failure: \"x\"\r\n\tpath\\name \x01 end";
  std::string back, error;
  ASSERT_TRUE(Unescape(Escape(raw), &back, &error)) << error;
  EXPECT_EQ(back, raw);
  EXPECT_EQ(Escape("a\r\nb"), "a\\r\\nb");
}

TEST(ScriptTextTest, BadEscapesAreRefused) {
  for (const char* bad : {"abc\\", "\\q", "\\x4", "\\xZZ"}) {
    std::string raw, error;
    EXPECT_FALSE(Unescape(bad, &raw, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ScriptTextTest, Int32Values) {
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
    int32_t value = 7;
    EXPECT_EQ(ParseInt32(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(LineArgsTest, QuotedTextsKeepTheirBlanksAndBareOnesLoseTrailingBlanks) {
  std::string text;
  LineArgs quoted("  \"  Unknown software loaded\\r\\n\"  ");
  ASSERT_TRUE(quoted.Text(&text, "text")) << quoted.Error();
  EXPECT_EQ(text, "  Unknown software loaded\r\n");

  LineArgs bare(" No hopper\\r\\n   ");
  ASSERT_TRUE(bare.Text(&text, "text"));
  EXPECT_EQ(text, "No hopper\r\n");

  LineArgs empty(" \"\"");
  ASSERT_TRUE(empty.Text(&text, "text"));
  EXPECT_EQ(text, "");

  LineArgs trailing("\"a\" b");
  EXPECT_FALSE(trailing.Text(&text, "text"));
  LineArgs open("\"a b");
  EXPECT_FALSE(open.Text(&text, "text"));
}

TEST(LineArgsTest, WordsMayBeQuoted) {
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

// The Failed window's text is the report, then the closing line on a line
// of its own; the reason is what is left without the lead-in and the
// self-test breakdown.
TEST(ReasonOfReportTest, TheReasonIsRecoveredFromTheReport) {
  const std::string closing = "Write the failure reason on a reject tag and attach to the board";
  EXPECT_EQ(ReasonOfReport("Failure reason is: No hopper\r\n" + closing, 1), "No hopper\r\n");
  EXPECT_EQ(
      ReasonOfReport("Failure reason is: Kelpa board internal self test failure\r\n"
                     "  Code 12 returned\r\n  - Memory fail\r\n  - ccTalk interface fail\r\n" +
                         closing,
                     0x12),
      "");
  const std::string reason = "USB link failed during test\r\n";
  EXPECT_EQ(ReasonOfReport(FailureReportText(reason, 0x80) + closing, 0x80), reason);
  EXPECT_EQ(ReasonOfReport(FailureReportText("  Unknown software loaded\r\n", 0) + closing, 0),
            "  Unknown software loaded\r\n");
}

TEST(TranscriptTest, PathsShowByTheirAliasesLongestFirst) {
  Transcript t(true);
  t.AddAlias("/tmp/run1", "<temp>");
  t.AddAlias("/tmp/run1/data", "<data>");
  EXPECT_EQ(t.Aliased("Get Serial from /tmp/run1/data/Serial.csv, keep /tmp/run1/registry.ini"),
            "Get Serial from <data>/Serial.csv, keep <temp>/registry.ini");
  t.Add("log", "File /tmp/run1/data/Serial.csv");
  EXPECT_TRUE(t.Has("log: File <data>/Serial.csv"));
}

}  // namespace
