/*
 * Stands in for the station's windows and the operator in front of them. Setters only change the
 * current screen; Flush compares it with the screen last printed and writes the differences to the
 * transcript. Boxes and dialogs flush first, so the transcript shows what the operator would have
 * seen when asked, and then take their answer from the ones the scenario prepared. A question
 * without an answer is refused and noted in Unanswered, which makes ScriptRun::Execute stop after
 * the step.
 */
#include "script_view.h"

#include "transcript.h"

std::string ColorName(Rgb color) {
  struct Named {
    Rgb color;
    const char* name;
  };
  static const Named kNames[] = {{colors::MoneyGreen, "money green"},
                                 {colors::Aqua, "aqua"},
                                 {colors::Yellow, "yellow"},
                                 {colors::SkyBlue, "sky blue"},
                                 {colors::White, "white"}};
  for (const auto& n : kNames)
    if (n.color == color) return n.name;
  return "rgb(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
         std::to_string(color.b) + ")";
}

// The Progress box is a multi-line memo: a line added goes on a line of
// its own.
void ScriptView::AppendProgressLine(const std::string& line) {
  // Adding b to a gives a\r\nb; an empty text, or one already ending in a line break, gets no
  // further break.
  if (!now_.progress.empty() && now_.progress.back() != '\n') now_.progress += "\r\n";
  now_.progress += line;
}

void ScriptView::SetConfigList(const std::vector<std::string>& partNumbers) {
  configList_ = partNumbers;
  now_.variants.clear();
  for (const auto& p : partNumbers) now_.variants += (now_.variants.empty() ? "" : ", ") + p;
}

void ScriptView::SetConfigDetails(const std::string& imageName, const std::string& hwType,
                                  const std::string& usbSerial) {
  now_.details = "image " + imageName + ", type " + hwType + ", USB serial " + usbSerial;
}

void ScriptView::SetActionTimerEnabled(bool enabled) {
  actionTimerEnabled_ = enabled;
  // The flag is set first, so a listener that asks ActionTimerEnabled sees the new state.
  if (OnActionTimer) OnActionTimer(enabled);
}

void ScriptView::ForgetDialogAnswers() {
  TempSerialReply.reset();
  NewSequenceReply.reset();
  ConfirmAnswer.reset();
  // Left set, it would make the next Yes/No question look for ConfirmAnswer instead of the queue.
  // YesNoAnswers stays, as it is not tied to one click.
  confirmDue_ = false;
}

void ScriptView::Flush() {
  // The first flush prints the title, instruction and serial number lines even when empty.
  // Variants and their details are compared with an empty screen, so they appear only once they
  // hold something.
  const bool all = !shown_;
  const Screen before = all ? Screen{} : *shown_;
  if (now_.variants != before.variants) transcript_.Add("variants", now_.variants);
  if (now_.details != before.details) transcript_.Add("variant details", now_.details);
  if (all || now_.title != before.title) transcript_.Add("title", now_.title);
  if (all || now_.progress != before.progress) transcript_.Add("instruction", now_.progress);
  if (all || now_.serNoCaption != before.serNoCaption || now_.serNoHint != before.serNoHint ||
      !(now_.serNoColor == before.serNoColor)) {
    transcript_.Add(
        "serno", now_.serNoCaption + " | " + ColorName(now_.serNoColor) + " | " + now_.serNoHint);
  }
  if (all || now_.lastSerNo != before.lastSerNo) transcript_.Add("last serno", now_.lastSerNo);
  shown_ = now_;
}

MessageAnswer ScriptView::MessageBox(const std::string& text, const std::string& caption,
                                     MessageButtons buttons, bool serviceNotification) {
  Flush();
  const std::string kind =
      "box [" + caption + (serviceNotification ? ", service notification" : "") + "]";
  // A box with only OK needs no answer and leaves the queue and a due confirmation untouched.
  if (buttons == MessageButtons::Ok) {
    transcript_.Add(kind, text + " -> OK");
    return MessageAnswer::Ok;
  }
  std::optional<bool> yes;
  // A due confirmation takes ConfirmAnswer or nothing. When that is unset the question counts as
  // unanswered, even if YesNoAnswers has entries, so the queue does not slip by one.
  if (confirmDue_) {
    confirmDue_ = false;
    yes = ConfirmAnswer;
    ConfirmAnswer.reset();
  } else if (!YesNoAnswers.empty()) {
    yes = YesNoAnswers.front();
    YesNoAnswers.pop_front();
  }
  if (!yes) {
    // No is the answer that lets the station give up on its own.
    Unanswered.push_back("the question \"" + text + "\" [" + caption + "]");
    transcript_.Add(kind, text + " -> No (no answer was queued)");
    return MessageAnswer::No;
  }
  transcript_.Add(kind, text + (*yes ? " -> Yes" : " -> No"));
  return *yes ? MessageAnswer::Yes : MessageAnswer::No;
}

// The report in Progress is shown as the Failed window's, not as an
// instruction.
void ScriptView::ShowFailedModal() {
  // Marking the report as already printed keeps Flush from writing it as an instruction. Before
  // the first flush there is no printed screen to mark, and the report appears both ways.
  if (shown_) shown_->progress = now_.progress;
  Flush();
  transcript_.Add("failed window", now_.progress);
  if (OnFailedShown) OnFailedShown(now_.progress);
}

void ScriptView::ShowPassed() {
  Flush();
  passedVisible_ = true;
  transcript_.Add("passed notice", "Board has passed all tests");
}

void ScriptView::HidePassed() {
  // The station may hide a notice that is not up; only a real change reaches the transcript.
  if (!passedVisible_) return;
  passedVisible_ = false;
  transcript_.Add("passed notice", "hidden");
}

TempSerialAnswer ScriptView::ShowTempSerial(const std::string& initialText) {
  Flush();
  const std::string kind = "dialog [Temporary Serial Number]";
  if (!TempSerialReply) {
    Unanswered.push_back("the Temporary Serial Number dialog");
    transcript_.Add(kind, "offers \"" + initialText + "\" -> Cancel (no answer was set)");
    return {};
  }
  TempSerialAnswer answer = *TempSerialReply;
  // One reply serves one dialog, so a second dialog in the same step goes unanswered.
  TempSerialReply.reset();
  if (!answer.accepted) {
    transcript_.Add(kind, "offers \"" + initialText + "\" -> Cancel");
    return answer;
  }
  const char* choice = answer.radioOverwrite ? "Use this instead of the stored number"
                                             : "For this particular new card";
  transcript_.Add(kind, "offers \"" + initialText + "\" -> Use \"" + answer.text + "\", " + choice);
  return answer;
}

NewSequenceAnswer ScriptView::ShowNewSequence(const std::string& filePath,
                                              const std::string& initialText) {
  Flush();
  const std::string kind = "dialog [New Sequence]";
  const std::string offer = "file " + filePath + ", offers \"" + initialText + "\"";
  if (!NewSequenceReply) {
    Unanswered.push_back("the New Sequence dialog");
    transcript_.Add(kind, offer + " -> Cancel (no answer was set)");
    return {};
  }
  NewSequenceAnswer answer = *NewSequenceReply;
  NewSequenceReply.reset();
  if (!answer.accepted) {
    transcript_.Add(kind, offer + " -> Cancel");
    return answer;
  }
  // Only an accepted dialog makes a confirmation due; the next Yes/No box in MessageBox then uses
  // ConfirmAnswer.
  confirmDue_ = true;
  transcript_.Add(kind, offer + " -> Modify File \"" + answer.text + "\"");
  return answer;
}
