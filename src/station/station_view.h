// What the station core asks of its windows. The Qt forms implement it;
// tests and the scripted station implement it with recorders that answer
// for the operator. The core never sees a widget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

namespace colors {
constexpr Rgb MoneyGreen{192, 220, 192};
constexpr Rgb Aqua{0, 255, 255};
constexpr Rgb Yellow{255, 255, 0};
constexpr Rgb SkyBlue{166, 202, 240};
constexpr Rgb White{255, 255, 255};
}  // namespace colors

// YesNoDefaultNo: a question whose Yes is not to be given by a stray key:
// Return (and Escape) answer No.
enum class MessageButtons { Ok, YesNo, YesNoDefaultNo };
enum class MessageAnswer { Ok, Yes, No };
// Focus targets among the main window's buttons.
enum class MainButton { NewButton, RetestButton, NextButton };

struct TempSerialAnswer {
  bool accepted = false;  // closed with "&Use"
  std::string text;       // NewSerial as the operator left it
  bool radioJust = true;
  bool radioOverwrite = false;
};

struct NewSequenceAnswer {
  bool accepted = false;  // closed with "&Modify File"
  std::string text;       // NewSerial as the operator left it
};

class StationView {
 public:
  virtual ~StationView() = default;

  // Main window texts. Titles come as stored ("&&" for one "&").
  virtual void SetComment(const std::string& title) = 0;
  virtual void SetProgress(const std::string& text) = 0;
  virtual void AppendProgressLine(const std::string& line) = 0;
  virtual void SetProgressRed(bool red) = 0;

  // The SerNo panel: caption, colour and hint each on their own.
  virtual void SetSerNoCaption(const std::string& caption) = 0;
  virtual void SetSerNoColor(Rgb color) = 0;
  virtual void SetSerNoHint(const std::string& hint) = 0;
  virtual void SetLastSerNo(const std::string& caption) = 0;
  virtual std::string LastSerNoCaption() const = 0;

  // Program and Test are shown and hidden together; Next lies behind them.
  virtual void SetRunButtonsVisible(bool visible) = 0;
  virtual void SetNextEnabled(bool enabled) = 0;
  virtual void Focus(MainButton button) = 0;

  // The configuration list and the chosen variant's details.
  virtual void SetConfigList(const std::vector<std::string>& partNumbers) = 0;
  virtual void SetConfigDetails(const std::string& imageName, const std::string& hwType,
                                const std::string& usbSerial) = 0;

  // The main window's two sizes, which the view knows: compact (down to
  // just below the picture) and full (as designed, with the "Serial
  // Numbers" group). ToggleAdvanced is "&Advanced": full unless the window
  // is full, else compact.
  virtual void ShowCompact() = 0;
  virtual void ToggleAdvanced() = 0;
  // Where the main window goes at start-up. A view without a screen keeps
  // these defaults.
  virtual int ScreenWidth() const { return 640; }
  virtual void SetWindowPosition(int /*left*/, int /*top*/) {}

  virtual void SetActionTimerEnabled(bool enabled) = 0;

  // Modal boxes and windows; each returns when the operator has answered.
  // serviceNotification: the box has no owner window (a system-modal
  // notice rather than one of the application's own boxes).
  virtual MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                                   MessageButtons buttons, bool serviceNotification = false) = 0;
  virtual void ShowFailedModal() = 0;
  virtual void ShowPassed() = 0;
  virtual void HidePassed() = 0;
  virtual TempSerialAnswer ShowTempSerial(const std::string& initialText) = 0;
  virtual NewSequenceAnswer ShowNewSequence(const std::string& filePath,
                                            const std::string& initialText) = 0;
};

// A label shows "&&" as one "&".
std::string LabelText(const std::string& title);

// The action timer stopped for as long as this lives: no engine tick may run
// while a modal window or a waiting file has the operator's attention.
class ActionTimerStopped {
 public:
  explicit ActionTimerStopped(StationView& view) : view_(view) {
    view_.SetActionTimerEnabled(false);
  }
  ~ActionTimerStopped() { view_.SetActionTimerEnabled(true); }
  ActionTimerStopped(const ActionTimerStopped&) = delete;
  ActionTimerStopped& operator=(const ActionTimerStopped&) = delete;

 private:
  StationView& view_;
};

// The SerNo panel between runs: the next number comes from the file.
void ShowAutomaticSerialNumber(StationView& view);
