// expect [not] <what> ...: the checks that make a scenario a test. Each
// compares one thing the station left with the scenario's text; "not"
// turns the check round.

#include <map>

#include "scenario.h"
#include "script_bench.h"
#include "script_run.h"
#include "script_text.h"
#include "station/station.h"
#include "station/station_registry.h"
#include "transcript.h"

namespace {

// What a check found: whether it holds, and what was there.
struct Finding {
  // The plain result, before any "not" is applied. A check that finds nothing to look at gives
  // false here, so its "not" form then holds.
  bool holds;
  std::string found;
};

using Check = std::function<Finding(ScriptRun&)>;

// Texts are compared as the transcript shows them: the temporary copy of
// the data directory as <data>.
Finding Same(ScriptRun& r, const std::string& actual, const std::string& expected) {
  // Only the actual text is aliased; the expected one is compared as the scenario gave it, so a
  // path under the data directory has to be written there with <data>. Escape serves the message
  // alone and takes no part in the comparison.
  const std::string shown = r.Out().Aliased(actual);
  return {shown == expected, "\"" + Escape(shown) + "\""};
}

// Splits at each \n. A newline at the very end starts no further line, but blank lines in between
// count: "a\r\n\r\nb\r\n" gives "a", "" and "b", and an empty text gives no lines.
std::vector<std::string> FileLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // The last line had no newline. Without this break, npos + 1 would wrap to 0 and the loop
    // would start again from the first line.
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// Failed is tested first, so a run with both flags set is told as failed, in step with how
// ParseVerdict judges it.
std::string RunVerdict(const BoardRun& run) {
  if (run.failed) return "board " + std::to_string(run.number) + " failed";
  if (run.passed) return "board " + std::to_string(run.number) + " passed";
  return "board " + std::to_string(run.number) + " had no verdict";
}

// Searches from the newest run back and skips one still under way. The pointer leads into the
// station's own list of runs, so a check looks it up afresh and does not keep it.
const BoardRun* LastEndedRun(ScriptRun& r) {
  const auto& runs = r.Scripted().Runs();
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    if (it->ended) return &*it;
  return nullptr;
}

// The parsers of the expectations: each reads its words after "expect
// [not] <what>" into a check and, when the check does not look at the
// station's state at the end, the phase it needs (else it stays Station).
using CheckParser = bool (*)(const std::string& what, LineArgs& args, Check* check, Phase* phase);

bool ParseVerdict(const std::string&, LineArgs& args, Check* check, Phase*) {
  int verdict = 0;
  if (!args.Choice({"passed", "failed"}, &verdict, "verdict")) return false;
  *check = [verdict](ScriptRun& r) -> Finding {
    const BoardRun* run = LastEndedRun(r);
    if (!run) return {false, "no board run has ended"};
    // A run with neither flag satisfies neither word, so "not passed" is wider than "failed": it
    // also holds for a run without a verdict, or when no run has ended.
    const bool holds = verdict == 0 ? run->passed && !run->failed : run->failed;
    return {holds, RunVerdict(*run) +
                       (run->failed ? " with \"" + Escape(run->reason) + "\"" : std::string())};
  };
  return true;
}

// failure: the reason of the last Failed window; report: its whole text.
bool ParseFailure(const std::string& what, LineArgs& args, Check* check, Phase*) {
  std::string text;
  if (!args.Text(&text, "text")) return false;
  // Both expectations share this parser; the word is settled into a flag now, so the check needs
  // no string comparison later.
  const bool reason = what == "failure";
  *check = [reason, text](ScriptRun& r) -> Finding {
    const auto& failure = r.Scripted().LastFailure();
    if (!failure) return {false, "no Failed window was shown"};
    return Same(r, reason ? failure->reason : failure->report, text);
  };
  return true;
}

bool ParseTranscript(const std::string& what, LineArgs& args, Check* check, Phase* phase) {
  std::string text;
  if (!args.Text(&text, "text")) return false;
  *phase = Phase::Anytime;
  // Log entries are looked up with their prefix: "expect log ready" searches for "log: ready",
  // while "expect transcript ready" searches for "ready" alone.
  const std::string entry = what == "log" ? "log: " + text : text;
  *check = [entry](ScriptRun& r) -> Finding {
    const bool present = r.Out().Has(entry);
    return {present, present ? "present" : "absent"};
  };
  return true;
}

// serial-last <line> | serial-lines <count>: the Serial.csv file.
bool ParseSerialFile(const std::string& what, LineArgs& args, Check* check, Phase* phase) {
  const bool last = what == "serial-last";
  std::string text;
  int64_t count = 0;
  // Just one of the two arguments is read, depending on the word; the other keeps its default and
  // the check does not use it.
  if (last ? !args.Text(&text, "line") : !args.Count(1000000000, &count, "line count"))
    return false;
  *phase = Phase::Anytime;
  *check = [last, text, count](ScriptRun& r) -> Finding {
    std::string bytes;
    // Read when the step runs, through the bench, so the check also works while the bench itself
    // holds the file locked.
    if (!r.GetBench().ReadSerialFile(&bytes)) return {false, "Serial.csv cannot be read"};
    const auto lines = FileLines(bytes);
    if (!last)
      return {static_cast<int64_t>(lines.size()) == count, std::to_string(lines.size()) + " lines"};
    // back() on an empty vector is undefined, so this must come first. A file holding only a
    // newline is not empty here: it has one line, "".
    if (lines.empty()) return {false, "an empty file"};
    return Same(r, lines.back(), text);
  };
  return true;
}

bool ParseRegistry(const std::string& what, LineArgs& args, Check* check, Phase* phase) {
  const bool absent = what == "registry-absent";
  std::string text;
  // registry-absent takes no value, so for it the short circuit leaves the arguments untouched.
  if (!absent && !args.Text(&text, "value")) return false;
  *phase = Phase::Anytime;
  *check = [absent, text](ScriptRun& r) -> Finding {
    std::string value;
    // Anything but Ok counts as absent, even a value that exists with another type. For "registry"
    // those same results mean the check does not hold, whatever text was expected.
    switch (r.GetBench().ActiveRegistry().ReadUserString(kStationKey, kSerialNumberValue, &value)) {
      case RegistryRead::Ok:
        return absent ? Finding{false, "\"" + Escape(value) + "\""} : Same(r, value, text);
      case RegistryRead::KeyMissing:
        return {absent, "the key is missing"};
      case RegistryRead::ValueMissing:
        return {absent, "the value is missing"};
      case RegistryRead::NotString:
        return {absent, "the value is not a string"};
    }
    return {false, "?"};
  };
  return true;
}

bool ParseSerNo(const std::string&, LineArgs& args, Check* check, Phase*) {
  int part = 0;
  std::string text;
  if (!args.Choice({"caption", "colour", "hint"}, &part, "serno part") || !args.Text(&text, "text"))
    return false;
  *check = [part, text](ScriptRun& r) -> Finding {
    const ScriptView& v = r.View();
    // The numbers are positions in the Choice list above, so the two must be changed together. The
    // colour is compared by its name, such as "yellow", or as "rgb(r,g,b)".
    const std::string actual = part == 0   ? v.SerNoCaption()
                               : part == 1 ? ColorName(v.SerNoColor())
                                           : v.SerNoHint();
    return Same(r, actual, text);
  };
  return true;
}

// last-serno, final-stage-text, title, instruction: one text the main
// window shows.
bool ParseShownText(const std::string& what, LineArgs& args, Check* check, Phase*) {
  // The phase stays Station because the check reads the running station. A new name in the table
  // needs its own branch below, or it would be compared with the progress text, as "instruction"
  // is.
  std::string text;
  if (!args.Text(&text, "text")) return false;
  *check = [what, text](ScriptRun& r) -> Finding {
    if (what == "last-serno") return Same(r, r.View().LastSerNoCaption(), text);
    if (what == "final-stage-text") return Same(r, r.GetStation().Run.FinalStageText, text);
    if (what == "title") return Same(r, r.View().Title(), text);
    return Same(r, r.View().Progress(), text);
  };
  return true;
}

bool ParseCardSerial(const std::string&, LineArgs& args, Check* check, Phase* phase) {
  int32_t number = 0;
  if (!args.Int32(&number, "serial number")) return false;
  *phase = Phase::Anytime;
  *check = [number](ScriptRun& r) -> Finding {
    const int32_t held = r.GetBench().World.Board.Values.SerialNumber;
    return {held == number, std::to_string(held)};
  };
  return true;
}

// tool starts|downloads <n> | tool open|closed | tool image <path>
bool ParseTool(const std::string&, LineArgs& args, Check* check, Phase* phase) {
  // An index into the list below: 0 and 1 compare a count, 2 and 3 the open state, 4 the image
  // path. The branches rely on that order.
  int item = 0;
  if (!args.Choice({"starts", "downloads", "open", "closed", "image"}, &item, "tool item"))
    return false;
  *phase = Phase::Anytime;
  if (item == 4) {
    std::string text;
    if (!args.Text(&text, "image path")) return false;
    *check = [text](ScriptRun& r) -> Finding {
      return Same(r, r.GetBench().Tool.ImageProgrammed, text);
    };
    return true;
  }
  if (item >= 2) {
    const bool open = item == 2;
    *check = [open](ScriptRun& r) -> Finding {
      const bool running = r.GetBench().Tool.Running();
      return {running == open, running ? "open" : "closed"};
    };
    return true;
  }
  int64_t n = 0;
  if (!args.Count(1000000, &n, "count")) return false;
  *check = [item, n](ScriptRun& r) -> Finding {
    const SimFlashTool& tool = r.GetBench().Tool;
    const int held = item == 0 ? tool.Starts : tool.Downloads;
    return {held == n, std::to_string(held)};
  };
  return true;
}

bool ParseStartupFailure(const std::string&, LineArgs& args, Check* check, Phase* phase) {
  std::string text;
  if (!args.Text(&text, "message")) return false;
  *phase = Phase::Startup;
  *check = [text](ScriptRun& r) -> Finding {
    const auto& failure = r.StartupFailed();
    // With no failure to compare, "expect not startup-failure" holds for whatever message is
    // given.
    if (!failure) return {false, "the station started"};
    return Same(r, failure->Text, text);
  };
  return true;
}

// Built once, on the first call, and handed out by reference. ParseCheck depends on that: its
// find() and end() must come from the same map to be comparable.
const std::map<std::string, CheckParser>& CheckParsers() {
  static const std::map<std::string, CheckParser> parsers = {
      {"verdict", ParseVerdict},
      {"failure", ParseFailure},
      {"report", ParseFailure},
      {"transcript", ParseTranscript},
      {"log", ParseTranscript},
      {"serial-last", ParseSerialFile},
      {"serial-lines", ParseSerialFile},
      {"registry", ParseRegistry},
      {"registry-absent", ParseRegistry},
      {"serno", ParseSerNo},
      {"last-serno", ParseShownText},
      {"final-stage-text", ParseShownText},
      {"title", ParseShownText},
      {"instruction", ParseShownText},
      {"card-serial", ParseCardSerial},
      {"tool", ParseTool},
      {"startup-failure", ParseStartupFailure},
  };
  return parsers;
}

// Parses what follows "expect [not]" into a check and the phase it needs.
bool ParseCheck(const std::string& what, LineArgs& args, Check* check, Phase* phase) {
  const auto parser = CheckParsers().find(what);
  if (parser == CheckParsers().end()) return args.Fail("unknown expectation \"" + what + "\"");
  *phase = Phase::Station;
  // The default phase is set before this call, so a parser writes it only to choose another;
  // setting it afterwards would undo that choice.
  return parser->second(what, args, check, phase);
}

bool ExpectCommand(LineArgs& args, Step& step) {
  std::string what;
  if (!args.Word(&what, "expectation")) return false;
  // Only the first word can negate. In "not not verdict passed" the second "not" is looked up as
  // an expectation and refused as unknown.
  const bool negated = what == "not";
  if (negated && !args.Word(&what, "expectation")) return false;
  Check check;
  if (!ParseCheck(what, args, &check, &step.phase)) return false;
  // The step runs long after parsing, when these locals are gone, so the check and the flag are
  // captured by value.
  step.run = [check, negated](ScriptRun& r) {
    const Finding f = check(r);
    // Unequal means the expectation is met: a check that holds under "not" gives true != true,
    // which is false, and counts as failed.
    r.Expect(f.holds != negated, "found: " + f.found);
    // True even when the expectation failed: Expect has noted it, and the later steps still run.
    // False would mean that the scenario cannot go on.
    return true;
  };
  return true;
}

}  // namespace

void AddExpectCommands(CommandTable& table) { table["expect"] = ExpectCommand; }
