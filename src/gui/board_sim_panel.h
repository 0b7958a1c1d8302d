// The simulated board beside the station window (--board=sim): what the
// board holds and shows (its serial number, its self-test result, its red
// and green LEDs), its two switches, and the faults a demo or an operator
// in training can give it. It only reads and writes the SimulatedBench; the
// station does not know it exists.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>

#include "link/self_test_bits.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class LedIndicator;
class SimulatedBench;

class BoardSimPanel : public QWidget {
  Q_OBJECT

 public:
  // With "Link error" ticked, the link check this many checks after the
  // last one the board has seen is echoed wrongly: well inside the next
  // link test (20500 checks).
  static constexpr int kLinkErrorAfterChecks = 10000;
  static constexpr int kRefreshMs = 100;
  static constexpr int kBlinkMs = 400;

  // The controls start from the world's present state.
  explicit BoardSimPanel(SimulatedBench& world);
  ~BoardSimPanel() override;

  // Shows the panel beside the station window and keeps it there when the
  // station window moves or changes its height.
  void ShowBeside(QWidget* station);

  // Reads the board again (serial number, self-test result, LEDs) and
  // arms the link error again once the board has made it.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QGroupBox* BuildBoardGroup();
  QGroupBox* BuildSwitchGroup();
  QGroupBox* BuildFaultGroup();
  // One box per self-test failure bit (kSelfTestBits), two to a row from row.
  void AddSelfTestChecks(QGroupBox* group, QGridLayout* grid, int row);
  void ConnectControls();
  void PlaceBesideStation();
  void ApplySelfTest();
  void ApplyLinkError(bool on);
  void ApplySwitch(int32_t bit, bool pressed);
  void ShowSwitch(QPushButton* button, int number);

  SimulatedBench& world_;
  QWidget* station_ = nullptr;
  bool blinkOn_ = true;

  QLabel* SerialNumber = nullptr;
  QLabel* SelfTest = nullptr;
  LedIndicator* RedLed = nullptr;
  LedIndicator* GreenLed = nullptr;
  QPushButton* Switch1Button = nullptr;
  QPushButton* Switch2Button = nullptr;
  QCheckBox* NoReplyCheck = nullptr;
  std::array<QCheckBox*, kSelfTestBits.size()> SelfTestChecks{};
  QCheckBox* LinkErrorCheck = nullptr;
  QCheckBox* NoHopperCheck = nullptr;
  QCheckBox* NoMeterCheck = nullptr;
  QCheckBox* LiteCheck = nullptr;
  QCheckBox* TwelveVoltCheck = nullptr;
  QPushButton* BlankSerialButton = nullptr;
  QTimer* RefreshTimer = nullptr;
  QTimer* BlinkTimer = nullptr;
};

// Where the panel's frame goes, given the station window's frame, the
// panel's frame size and the screen's free area, never covering the
// station window where the screen has room: to the right of the station
// window, top edges level or raised as far as the screen's foot needs; to
// its left when the screen has no room on the right; else below the place
// of the Passed notice; else above the station window. On a screen with
// room nowhere, the place on the screen that covers least of it.
QPoint BesidePlace(const QRect& station, const QSize& panel, const QRect& screen);
