/*
 * Stands in for the operator at modal windows. Questions are recorded, then answered from the
 * front of their queue, so tests must queue answers in the order the station asks. An empty queue
 * gives a default answer instead of waiting.
 */
#include "support/fake_view.h"

void FakeView::AppendProgressLine(const std::string& line) {
  if (!Progress.empty() && Progress.back() != '\n') Progress += "\r\n";
  Progress += line;
}

MessageAnswer FakeView::MessageBox(const std::string& text, const std::string& caption,
                                   MessageButtons buttons, bool serviceNotification) {
  Boxes.push_back({text, caption, buttons, serviceNotification});
  // Returns before the queue is touched, so a plain notice uses up no scripted answer.
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (Answers.empty()) return MessageAnswer::Yes;
  MessageAnswer a = Answers.front();
  Answers.pop_front();
  return a;
}

void FakeView::ShowFailedModal() {
  // Copied before OnFailedShown runs, as that hook may change Progress.
  FailureReports.push_back(Progress);
  TimerEnabledDuringFailure = ActionTimerEnabled;
  if (OnFailedShown) OnFailedShown();
}

TempSerialAnswer FakeView::ShowTempSerial(const std::string& initialText) {
  TempSerialInitial = initialText;
  if (TempSerialAnswers.empty()) return {};
  TempSerialAnswer a = TempSerialAnswers.front();
  TempSerialAnswers.pop_front();
  return a;
}

NewSequenceAnswer FakeView::ShowNewSequence(const std::string& filePath,
                                            const std::string& initialText) {
  NewSequenceFile = filePath;
  NewSequenceInitial = initialText;
  if (NewSequenceAnswers.empty()) return {};
  NewSequenceAnswer a = NewSequenceAnswers.front();
  NewSequenceAnswers.pop_front();
  return a;
}
