// select, program, test, next, failed, advanced, change-once, change-all,
// answer, switch: what the operator does at the main window, between the
// station's timer events.
#include "scenario.h"
#include "script_run.h"
#include "sequence/engine.h"
#include "sequence/startup.h"
#include "serial/serial_overrides.h"
#include "station/product_config_loader.h"
#include "station/report_failure.h"
#include "station/station.h"
#include "transcript.h"

namespace {

void Say(ScriptRun& r, const std::string& text) { r.Out().Add("operator", text); }

// The engine takes in Program, Test, Next and Failed at its next tick; an
// operator looks at the screen before clicking again, so a click waits
// for the one before it to take effect.
void Settle(ScriptRun& r) {
  const Station& s = r.GetStation();
  if (!s.NextPressed) return;
  constexpr int64_t kOneTickMs = 100;
  r.Scripted().RunFor(2 * kOneTickMs, [&s] { return !s.NextPressed; });
}

bool SelectCommand(LineArgs& args, Step& step) {
  std::string part;
  if (!args.Text(&part, "part number")) return false;
  step.run = [part](ScriptRun& r) {
    const auto& list = r.View().ConfigList();
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] != part) continue;
      Settle(r);
      Say(r, "selects " + part);
      const int index = static_cast<int>(i);
      r.Scripted().Click([index](Station& s) { SelConfigSelect(s, index); });
      return true;
    }
    return r.Error("no variant \"" + part + "\" in the list");
  };
  return true;
}

// A main-window button: clicked when the operator can reach it.
struct Button {
  const char* verb;
  const char* label;
  void (*handler)(Station&);
  enum { Always, RunButton, Next } reach;
};
constexpr Button kButtons[] = {
    {"program", "Program", NewButtonClick, Button::RunButton},
    {"test", "Test", RetestButtonClick, Button::RunButton},
    {"next", "Next", NextButtonClick, Button::Next},
    {"failed", "Failed", FailButtonClick, Button::Always},
    {"advanced", "Advanced", EngineerButtonClick, Button::Always},
};

CommandParser ButtonCommand(const Button& button) {
  return [&button](LineArgs&, Step& step) {
    step.run = [&button](ScriptRun& r) {
      Settle(r);
      const ScriptView& view = r.View();
      // Next lies behind Program and Test, and is disabled on rows with an action.
      const bool reachable =
          button.reach == Button::Always ||
          (button.reach == Button::RunButton && view.RunButtonsVisible()) ||
          (button.reach == Button::Next && !view.RunButtonsVisible() && view.NextEnabled());
      if (!reachable) {
        Say(r, std::string("clicks ") + button.label + ", which is not available: nothing happens");
        return true;
      }
      Say(r, button.label);
      r.Scripted().Click(button.handler);
      return true;
    };
    return true;
  };
}

// The serial number group box shows only in the expanded window.
void Expand(ScriptRun& r) {
  Settle(r);
  if (r.View().Expanded()) return;
  Say(r, "Advanced");
  r.Scripted().Click(EngineerButtonClick);
}

// change-once cancel | change-once <number text> just|overwrite
bool ChangeOnceCommand(LineArgs& args, Step& step) {
  TempSerialAnswer answer;
  if (args.Peek() == "cancel") {
    std::string ignored;
    args.Word(&ignored, "cancel");
  } else {
    int mode = 0;
    if (!args.Word(&answer.text, "number") ||
        !args.Choice({"just", "overwrite"}, &mode, "mode (just or overwrite)"))
      return false;
    answer.accepted = true;
    answer.radioJust = mode == 0;
    answer.radioOverwrite = mode == 1;
  }
  step.run = [answer](ScriptRun& r) {
    Expand(r);
    r.View().TempSerialReply = answer;
    Say(r, "Change Once");
    r.Scripted().Click(ChangeButtonClick);
    r.View().ForgetDialogAnswers();
    return true;
  };
  return true;
}

// change-all cancel | change-all <number text> yes|no
bool ChangeAllCommand(LineArgs& args, Step& step) {
  NewSequenceAnswer answer;
  bool confirm = false;
  if (args.Peek() == "cancel") {
    std::string ignored;
    args.Word(&ignored, "cancel");
  } else {
    int yesNo = 0;
    if (!args.Word(&answer.text, "number") ||
        !args.Choice({"yes", "no"}, &yesNo, "confirmation (yes or no)"))
      return false;
    answer.accepted = true;
    confirm = yesNo == 0;
  }
  step.run = [answer, confirm](ScriptRun& r) {
    Expand(r);
    r.View().NewSequenceReply = answer;
    r.View().ConfirmAnswer = confirm;
    Say(r, "Change All");
    r.Scripted().Click(ChangeAllButtonClick);
    r.View().ForgetDialogAnswers();
    return true;
  };
  return true;
}

// answer yes|no [yes|no ...]: the answers to the next Yes/No questions.
bool AnswerCommand(LineArgs& args, Step& step) {
  std::vector<bool> answers;
  do {
    int choice = 0;
    if (!args.Choice({"yes", "no"}, &choice, "answer")) return false;
    answers.push_back(choice == 0);
  } while (!args.AtEnd());
  step.phase = Phase::Anytime;
  step.run = [answers](ScriptRun& r) {
    for (bool yes : answers) {
      r.View().YesNoAnswers.push_back(yes);
      Say(r, std::string("will answer ") + (yes ? "Yes" : "No") + " to a question");
    }
    return true;
  };
  return true;
}

// switch press|release 1|2: the board's switches, as the board reports them.
bool SwitchCommand(LineArgs& args, Step& step) {
  int action = 0, which = 0;
  if (!args.Choice({"press", "release"}, &action, "switch action") ||
      !args.Choice({"1", "2"}, &which, "switch"))
    return false;
  step.phase = Phase::Anytime;
  step.run = [action, which](ScriptRun& r) {
    int32_t& switches = r.GetBench().World.Board.Values.Switches;
    const int32_t bit = which == 0 ? 1 : 2;
    switches = action == 0 ? (switches | bit) : (switches & ~bit);
    Say(r,
        std::string(action == 0 ? "presses" : "releases") + " switch " + std::to_string(which + 1));
    return true;
  };
  return true;
}

}  // namespace

void AddOperatorCommands(CommandTable& table) {
  table["select"] = SelectCommand;
  for (const Button& b : kButtons) table[b.verb] = ButtonCommand(b);
  table["change-once"] = ChangeOnceCommand;
  table["change-all"] = ChangeAllCommand;
  table["answer"] = AnswerCommand;
  table["switch"] = SwitchCommand;
}
