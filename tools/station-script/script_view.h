// The station's windows without a screen: it keeps what the main window
// shows, prints a change to the transcript when the station next waits
// (Flush, and before every modal box or window, as a screen would repaint),
// and answers modal boxes and dialogs for the operator from the scenario.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "station/station_view.h"

class Transcript;

class ScriptView : public StationView {
 public:
  explicit ScriptView(Transcript& transcript) : transcript_(transcript) {}

  void SetComment(const std::string& title) override { now_.title = LabelText(title); }
  void SetProgress(const std::string& text) override { now_.progress = text; }
  void AppendProgressLine(const std::string& line) override;
  void SetProgressRed(bool) override {}
  void SetSerNoCaption(const std::string& caption) override { now_.serNoCaption = caption; }
  void SetSerNoColor(Rgb color) override { now_.serNoColor = color; }
  void SetSerNoHint(const std::string& hint) override { now_.serNoHint = hint; }
  void SetLastSerNo(const std::string& caption) override { now_.lastSerNo = caption; }
  std::string LastSerNoCaption() const override { return now_.lastSerNo; }
  void SetRunButtonsVisible(bool visible) override { runButtonsVisible_ = visible; }
  void SetNextEnabled(bool enabled) override { nextEnabled_ = enabled; }
  void Focus(MainButton) override {}
  void SetConfigList(const std::vector<std::string>& partNumbers) override;
  void SetConfigDetails(const std::string& imageName, const std::string& hwType,
                        const std::string& usbSerial) override;
  void ShowCompact() override { height_ = kCompactHeight; }
  void ToggleAdvanced() override {
    height_ = height_ != kDesignedHeight ? kDesignedHeight : kCompactHeight;
  }
  void SetActionTimerEnabled(bool enabled) override;
  MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                           MessageButtons buttons, bool serviceNotification) override;
  void ShowFailedModal() override;
  void ShowPassed() override;
  void HidePassed() override;
  TempSerialAnswer ShowTempSerial(const std::string& initialText) override;
  NewSequenceAnswer ShowNewSequence(const std::string& filePath,
                                    const std::string& initialText) override;

  // Prints what changed on the main window since the last flush.
  void Flush();

  // What the main window shows now.
  const std::string& Title() const { return now_.title; }
  const std::string& Progress() const { return now_.progress; }
  const std::string& SerNoCaption() const { return now_.serNoCaption; }
  const std::string& SerNoHint() const { return now_.serNoHint; }
  Rgb SerNoColor() const { return now_.serNoColor; }
  const std::vector<std::string>& ConfigList() const { return configList_; }
  bool RunButtonsVisible() const { return runButtonsVisible_; }
  bool NextEnabled() const { return nextEnabled_; }
  bool PassedVisible() const { return passedVisible_; }
  bool ActionTimerEnabled() const { return actionTimerEnabled_; }

  // The operator's answers. Yes/No questions take YesNoAnswers in order;
  // the confirmation that follows an accepted New Sequence dialog takes
  // ConfirmAnswer. Dialog answers are set for one click.
  std::deque<bool> YesNoAnswers;
  std::optional<TempSerialAnswer> TempSerialReply;
  std::optional<NewSequenceAnswer> NewSequenceReply;
  std::optional<bool> ConfirmAnswer;
  // Drops the dialog answers a click left unused (a dialog that never
  // opened, a confirmation never asked).
  void ForgetDialogAnswers();
  // Boxes or dialogs that came with no answer ready: the scenario is wrong
  // or the station asked something unexpected.
  std::vector<std::string> Unanswered;

  // The station started or stopped its action timer.
  std::function<void(bool enabled)> OnActionTimer;
  // The Failed window opened with this report.
  std::function<void(const std::string& report)> OnFailedShown;

  // "&Advanced" open: the serial number group is in sight.
  bool Expanded() const { return height_ == kDesignedHeight; }

  // The window's two heights: as designed, and compact (below the picture).
  static constexpr int kDesignedHeight = 400;
  static constexpr int kCompactHeight = 280 + 32;

 private:
  struct Screen {
    std::string variants, details, title, progress, serNoCaption, serNoHint, lastSerNo;
    Rgb serNoColor{};
  };

  Transcript& transcript_;
  Screen now_;
  std::optional<Screen> shown_;
  std::vector<std::string> configList_;
  bool runButtonsVisible_ = true;
  bool nextEnabled_ = false;
  bool passedVisible_ = false;
  bool actionTimerEnabled_ = true;
  bool confirmDue_ = false;  // an accepted New Sequence dialog awaits its confirmation
  int height_ = kDesignedHeight;
};

// "money green", "aqua", "yellow", "sky blue", "white", or "rgb(r,g,b)".
std::string ColorName(Rgb color);
