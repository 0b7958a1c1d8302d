// The real station windows on the program's simulated bench: the backends
// the station program makes for --board=sim (the system's registry file,
// shared memory and exclusive files, with the simulated FTDI bus and
// board), and the board's panel beside the main window. Time is the
// test's: a clock that only counts, and the windows' timers stepped by
// hand (StepUntil), so a run takes as many ticks as it would in use and
// as little wall time as the machine needs. Message boxes are recorded and
// answered OK or Yes.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/backends.h"
#include "gui/board_sim_panel.h"
#include "gui/diag_form.h"
#include "gui/reject_form.h"
#include "gui_station.h"
#include "platform/sim/sim_clock.h"
#include "sim/simulated_bench.h"
#include "station/station_registry.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

// Engine ticks a whole run may take: well above its 41 link batches at
// one tick each and the ccTalk check's 30 ticks when it fails; a run that
// goes wrong stops there instead of hanging the test.
constexpr int kRunTicks = 1000;

const QString kRetestWelcome = "Testing an already programmed (or repaired) Dornick Board";

// What the main window showed while the Failed window was open.
struct FailedReport {
  bool seen = false;
  bool red = false;
  QString text;
};

// Closes the Failed window the first time it is shown, once its own event
// loop runs, keeping what the main window showed meanwhile.
class FailedWindowCloser : public QObject {
 public:
  FailedWindowCloser(TMainForm& main, TRejectForm& failed) : main_(main), failed_(failed) {
    failed_.installEventFilter(this);
  }

  std::shared_ptr<FailedReport> report = std::make_shared<FailedReport>();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &failed_ && event->type() == QEvent::Show && !report->seen) {
      QTimer::singleShot(0, this, [this] { ReadAndClose(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void ReadAndClose() {
    auto* progress = main_.findChild<QPlainTextEdit*>("Progress");
    report->seen = true;
    report->text = progress->toPlainText();
    report->red = progress->palette().color(QPalette::Text) == QColor(Qt::red);
    QTest::mouseClick(failed_.findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
  }

  TMainForm& main_;
  TRejectForm& failed_;
};

class WindowBench {
 public:
  // positional: the station's parameters; a second one shows the log window.
  // adjust: changes to the program's backends before the station starts
  // on them (a test's own desktop for the flash tool, say).
  explicit WindowBench(std::vector<std::string> positional = {"data"},
                       const std::function<void(Backends&)>& adjust = {}) {
    std::filesystem::copy(DemoDirectory(), dir.File("data"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.File("config")));
#ifdef _WIN32
    // The Windows registry outlives the bench (it is the prefix's or the
    // PC's): each bench starts without the station's key, as it starts with
    // a fresh registry file elsewhere.
    RegDeleteTreeA(HKEY_CURRENT_USER, kStationKey);
#endif
    backends = MakeBackends(BoardChoice::Sim);
    backends->clock = std::make_unique<SimClock>();
    if (adjust) adjust(*backends);
    windows = std::make_unique<StationWindows>(backends->AsPlatform());
    failure = windows->Create({dir.File("station"), std::move(positional)});
    if (failure) return;
    Main().SetMessageBoxHookForTesting(
        [this](const std::string& text, const std::string&, MessageButtons buttons) {
          boxes.push_back(text);
          return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
        });
    Station& station = windows->GetStation();
    backends->Log = [&station](const std::string& text) {
      station.Diag.DiagPrintf("%s", text.c_str());
    };
    Main().DriveTicksByHandForTesting();
    Main().show();
    panel = std::make_unique<BoardSimPanel>(*backends->simBench);
    panel->ShowBeside(&Main());
  }
  // The station's port closes its unit: the windows go before the bench.
  ~WindowBench() {
    failedCloser.reset();
    panel.reset();
    windows.reset();
  }

  // Steps the station one action-timer period at a time, with the events
  // and the panel's display brought up to date before each, until done()
  // holds or maxTicks periods have passed; whether done() holds.
  bool StepUntil(const std::function<bool()>& done, int maxTicks = kRunTicks) {
    for (int tick = 0;; ++tick) {
      QCoreApplication::processEvents();
      panel->Refresh();
      if (done()) return true;
      if (tick == maxTicks) return false;
      Main().StepForTesting();
    }
  }

  TMainForm& Main() { return windows->MainForm(); }
  SimulatedBench& World() { return *backends->simBench; }
  template <class T>
  T* Find(const char* name) {
    return Main().findChild<T*>(name);
  }
  QString Text(const char* label) { return Find<QLabel>(label)->text(); }
  QString Comment() { return Text("Comment"); }
  QString Progress() { return Find<QPlainTextEdit>("Progress")->toPlainText(); }
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  template <class T>
  T* PanelControl(const char* name) {
    return panel->findChild<T*>(name);
  }
  void ClickPanel(const char* name) {
    QTest::mouseClick(PanelControl<QAbstractButton>(name), Qt::LeftButton);
  }
  // What the diagnostic log window shows, refreshed as its own timer would.
  QString DiagOutput() {
    windows->DiagForm()->TheTimerTimer();
    return windows->DiagForm()->findChild<QPlainTextEdit*>("Output")->toPlainText();
  }

  void Choose(const QString& partNumber) {
    auto* list = Find<QComboBox>("SelConfig");
    const int index = list->findText(partNumber);
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    emit list->activated(index);
  }

  // Test twice: the first switches to the retest sequence, the second
  // (once the switch has shown) starts the run.
  void StartRetest() {
    Click("RetestButton");
    StepUntil([this] { return Comment() == kRetestWelcome; });
    QCOMPARE(Comment(), kRetestWelcome);
    Click("RetestButton");
    StepUntil([this] { return Comment() == "Program the USB Interface"; });
    QCOMPARE(Comment(), QString("Program the USB Interface"));
  }

  // Call before whatever fails the board: once the Failed window is open,
  // keeps the report the main window shows and closes the Failed window
  // through its CloseButton, from within the window's own event loop.
  std::shared_ptr<FailedReport> CloseFailedWindowWhenShown() {
    failedCloser = std::make_unique<FailedWindowCloser>(Main(), *windows->RejectForm());
    return failedCloser->report;
  }

  std::string SerialFile() { return TempDir::Read(dir.File("data/Serial.csv")); }

  TempDir dir;
  std::unique_ptr<Backends> backends;
  std::unique_ptr<StationWindows> windows;
  std::unique_ptr<BoardSimPanel> panel;
  std::unique_ptr<FailedWindowCloser> failedCloser;
  std::optional<StartupFailure> failure;
  std::vector<std::string> boxes;
};

// The Failed report of a reason as the main window shows it.
inline QString FailedReportText(const QString& reason) {
  return "Failure reason is: " + reason +
         "Write the failure reason on a reject tag and attach to the board";
}
