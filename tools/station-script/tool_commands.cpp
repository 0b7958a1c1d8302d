// tool ...: the scripted flash tool on the bench's desktop, the program the
// station starts for a new board's firmware. It shows the windows the
// station drives and programs the image the station names in its
// settings, when that file is there.
#include "scenario.h"
#include "script_bench.h"
#include "script_run.h"
#include "transcript.h"

namespace {

void Say(ScriptRun& r, const std::string& text) { r.Out().Add("bench", "flash tool " + text); }

// tool result ok|errors | tool program-ticks <n> | tool responding on|off |
// tool open
bool ToolCommand(LineArgs& args, Step& step) {
  int what = 0;
  if (!args.Choice({"result", "program-ticks", "responding", "open"}, &what, "tool setting"))
    return false;
  step.phase = Phase::Anytime;
  switch (what) {
    case 0: {
      int result = 0;
      if (!args.Choice({"ok", "errors"}, &result, "result (ok or errors)")) return false;
      step.run = [result](ScriptRun& r) {
        r.GetBench().Tool.script.errors = result == 1;
        Say(r, result == 1 ? "ends its downloads with errors" : "ends its downloads well");
        return true;
      };
      return true;
    }
    case 1: {
      int64_t ticks = 0;
      if (!args.Count(100000, &ticks, "ticks of 100 ms")) return false;
      step.run = [ticks](ScriptRun& r) {
        r.GetBench().Tool.script.programTicks = static_cast<int>(ticks);
        Say(r, "programs for " + std::to_string(ticks * 100) + " ms");
        return true;
      };
      return true;
    }
    case 2: {
      bool on = true;
      if (!args.OnOff(&on, "on or off")) return false;
      step.run = [on](ScriptRun& r) {
        r.GetBench().Tool.SetResponding(on);
        Say(r, on ? "responds again" : "stops responding");
        return true;
      };
      return true;
    }
    default:
      // Someone starts the tool by hand, or a run left it open.
      step.run = [](ScriptRun& r) {
        r.GetBench().Tool.Start();
        Say(r, "opened outside the station");
        return true;
      };
      return true;
  }
}

}  // namespace

void AddToolCommands(CommandTable& table) { table["tool"] = ToolCommand; }
