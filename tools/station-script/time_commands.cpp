// run, wait, wait-for: simulated time passes and the station's timers
// fire; nothing else moves time.
#include "scenario.h"
#include "script_run.h"
#include "transcript.h"

namespace {
constexpr int64_t kTickMs = 100;
constexpr int64_t kDefaultLimitTicks = 3000;  // 300 s of simulated time
constexpr int64_t kMaxMs = 86400000;          // one day

// run [limit <ticks>]: until the board run under way ends (back on the
// first row, or on the last row waiting for Next) or the engine waits for
// Next on another row.
bool RunCommand(LineArgs& args, Step& step) {
  int64_t ticks = kDefaultLimitTicks;
  if (!args.AtEnd()) {
    int dummy = 0;
    if (!args.Choice({"limit"}, &dummy, "\"limit\"") ||
        !args.Count(kMaxMs / kTickMs, &ticks, "ticks"))
      return false;
  }
  step.run = [ticks](ScriptRun& r) {
    ScriptedStation& st = r.Scripted();
    if (!st.InRun()) return r.Error("no board run is under way, the engine is on " + st.Position());
    const bool ended =
        st.RunFor(ticks * kTickMs, [&st] { return !st.InRun() || st.WaitingForNext(); });
    if (!ended) {
      return r.Error("the board run did not end within " + std::to_string(ticks) +
                     " ticks; the engine is on " + st.Position());
    }
    return true;
  };
  return true;
}

bool WaitCommand(LineArgs& args, Step& step) {
  int64_t ms = 0;
  if (!args.Count(kMaxMs, &ms, "milliseconds")) return false;
  step.run = [ms](ScriptRun& r) {
    r.Scripted().RunFor(ms, nullptr);
    return true;
  };
  return true;
}

// wait-for title|instruction <text>: until the main window shows it.
bool WaitForCommand(LineArgs& args, Step& step) {
  int what = 0;
  std::string text;
  if (!args.Choice({"title", "instruction"}, &what, "title or instruction") ||
      !args.Text(&text, "text"))
    return false;
  step.run = [what, text](ScriptRun& r) {
    ScriptView& view = r.View();
    const bool shown = r.Scripted().RunFor(kDefaultLimitTicks * kTickMs, [&view, what, &text] {
      return (what == 0 ? view.Title() : view.Progress()) == text;
    });
    if (!shown) {
      return r.Error(std::string("the ") + (what == 0 ? "title" : "instruction") +
                     " did not show within " + std::to_string(kDefaultLimitTicks) +
                     " ticks; the engine is on " + r.Scripted().Position());
    }
    return true;
  };
  return true;
}
}  // namespace

void AddTimeCommands(CommandTable& table) {
  table["run"] = RunCommand;
  table["wait"] = WaitCommand;
  table["wait-for"] = WaitForCommand;
}
