// The main window: the stage's title and instructions, the variant list,
// the run buttons, and the "Serial Numbers" group that "&Advanced" uncovers.
// It shows what the core decides and hands every click and tick to the
// core's handlers.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "gui/widget_place.h"
#include "sequence/tick_driver.h"
#include "station/station_view.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
struct Station;
class TRejectForm;
class TPassedForm;
class TTempSerial;
class TNewSequence;

class TMainForm : public QWidget, public StationView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 792;
  static constexpr int kClientHeight = 361;
  // Window heights the core works with include the caption and borders.
  static constexpr int kFrameAllowance = kWindowFrameAllowance;
  // The compact window ends this far below the picture.
  static constexpr int kCompactMargin = 32;
  static constexpr int kActionTimerMs = TickDriver::kActionPeriodMs;
  static constexpr int kLinkTimerMs = TickDriver::kLinkPeriodMs;

  TMainForm();
  ~TMainForm() override;

  // The station whose handlers the controls drive; none until start-up
  // has succeeded, and ticks and clicks do nothing meanwhile.
  void SetStation(Station* station);
  void AttachWindows(TRejectForm* failed, TPassedForm* passed, TTempSerial* tempSerial,
                     TNewSequence* newSequence);

  // Replaces the application message box (tests answer for the operator).
  using MessageBoxHook = std::function<MessageAnswer(
      const std::string& text, const std::string& caption, MessageButtons buttons)>;
  void SetMessageBoxHookForTesting(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }

  // For a test that steps the station itself: the two timers still start
  // and stop as the station needs, but their expiry no longer acts;
  // StepForTesting does what the timers would do in one period of the action
  // timer.
  void DriveTicksByHandForTesting() { ticksByHand_ = true; }
  // The link polls of one action-timer period while the link timer runs,
  // then one engine tick while the action timer runs. False when the
  // action timer is stopped (nothing for the engine to do).
  bool StepForTesting();

  // Shows a "Records" button in the Advanced area that calls open; without
  // one (no records kept, or no chart support) the button stays hidden.
  void SetRecordsOpener(std::function<void()> open);

  // StationView
  void SetComment(const std::string& title) override;
  void SetProgress(const std::string& text) override;
  void AppendProgressLine(const std::string& line) override;
  void SetProgressRed(bool red) override;
  void SetSerNoCaption(const std::string& caption) override;
  void SetSerNoColor(Rgb color) override;
  void SetSerNoHint(const std::string& hint) override;
  void SetLastSerNo(const std::string& caption) override;
  std::string LastSerNoCaption() const override;
  void SetRunButtonsVisible(bool visible) override;
  void SetNextEnabled(bool enabled) override;
  void Focus(MainButton button) override;
  void SetConfigList(const std::vector<std::string>& partNumbers) override;
  void SetConfigDetails(const std::string& imageName, const std::string& hwType,
                        const std::string& usbSerial) override;
  void ShowCompact() override;
  void ToggleAdvanced() override;
  int ScreenWidth() const override;
  void SetWindowPosition(int left, int top) override;
  void SetActionTimerEnabled(bool enabled) override;
  MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                           MessageButtons buttons, bool serviceNotification) override;
  void ShowFailedModal() override;
  void ShowPassed() override;
  void HidePassed() override;
  TempSerialAnswer ShowTempSerial(const std::string& initialText) override;
  NewSequenceAnswer ShowNewSequence(const std::string& filePath,
                                    const std::string& initialText) override;

  // The window's heights, caption and borders included: as designed (the
  // "Serial Numbers" group shown) and compact. Taken when the window is first
  // shown compact; the serial number dialogs open just below the compact one.
  int FullHeight = 0;
  int CompactHeight = 0;

 private:
  void BuildControls();
  int WindowHeight() const;
  void SetWindowHeight(int height);
  void ConnectHandlers();
  // Runs a core handler once start-up has given the window its station.
  void Run(void (*handler)(Station&));
  // What the action timer's and the link timer's expiry do.
  void ActionTick();
  void LinkTick();
  // Runs the link timer while the tick driver wants it, and only then.
  void FollowLink();
  // Rests the action timer while the tick driver lets it, and wakes it after.
  void FollowEngine();
  // Gives the station window the keyboard again after a notice.
  void TakeBackFocus();
  // Moves the focus off a button about to be hidden or disabled.
  void ParkFocus(QWidget* leaving);
  // Which controls Tab reaches: idle (no run under way) or in a run.
  void SetTabChain(bool idle);

  Station* station_ = nullptr;
  std::unique_ptr<TickDriver> ticks_;  // the station's, while it has one
  TRejectForm* failed_ = nullptr;
  TPassedForm* passed_ = nullptr;
  TTempSerial* tempSerial_ = nullptr;
  TNewSequence* newSequence_ = nullptr;
  MessageBoxHook messageBoxHook_;
  bool resting_ = false;  // the action timer was stopped by FollowEngine
  bool ticksByHand_ = false;

  QPlainTextEdit* Progress = nullptr;
  QLabel* Comment = nullptr;
  QLabel* SerNo = nullptr;
  QLabel* Image = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* SelConfig = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* ImageName = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* HWType = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* USBSerial = nullptr;
  QPushButton* NextButton = nullptr;
  QPushButton* NewButton = nullptr;
  QPushButton* RetestButton = nullptr;
  QPushButton* FailButton = nullptr;
  QPushButton* EngineerButton = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* ChangeButton = nullptr;
  QPushButton* ChangeAllButton = nullptr;
  QPushButton* RecordsButton = nullptr;
  std::function<void()> recordsOpener_;
  QLabel* LastSerNo = nullptr;
  QTimer* ActionTimer = nullptr;
  QTimer* USBLink = nullptr;
};
