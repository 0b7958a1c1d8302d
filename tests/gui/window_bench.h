// The real station windows on the program's simulated bench: the backends
// the station program makes for --board=sim (the system's registry file,
// shared memory, exclusive files and clock, with the simulated FTDI bus and
// board), the real timers, and the board's panel beside the main window.
// Message boxes are recorded and answered OK or Yes.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/backends.h"
#include "gui/board_sim_panel.h"
#include "gui/diag_form.h"
#include "gui/reject_form.h"
#include "gui_station.h"
#include "sim/sim_world.h"

// A run takes some seconds of wall time: 41 link batches at one 100 ms
// tick each, and the ccTalk check's three seconds when it fails.
constexpr int kRunTimeoutMs = 60000;
constexpr int kModalAttempts = kRunTimeoutMs / 10;

const QString kRetestWelcome = "Testing an already programmed (or repaired) Dornick Board";

// What the main window showed while the Failed window was open.
struct FailedReport {
  bool seen = false;
  bool red = false;
  QString text;
};

class WindowBench {
 public:
  WindowBench() {
    std::filesystem::copy(DemoDirectory(), dir.File("data"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.File("config")));
    backends = MakeBackends(BoardChoice::Sim);
    windows = std::make_unique<StationWindows>(backends->View());
    failure = windows->Create({dir.File("station"), {"data"}});
    if (failure) return;
    Main().SetMessageBoxHook(
        [this](const std::string& text, const std::string&, MessageButtons buttons) {
          boxes.push_back(text);
          return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
        });
    Station& station = windows->GetStation();
    backends->Log = [&station](const std::string& text) {
      station.Diag.DiagPrintf("%s", text.c_str());
    };
    Main().show();
    panel = std::make_unique<BoardSimPanel>(*backends->simWorld);
    panel->ShowBeside(&Main());
  }
  // The station's port closes its unit: the windows go before the bench.
  ~WindowBench() {
    panel.reset();
    windows.reset();
  }

  TMainForm& Main() { return windows->MainForm(); }
  SimWorld& World() { return *backends->simWorld; }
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
  // What the diagnostic log window shows (it refreshes on its own timer).
  QString DiagOutput() {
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
    QTRY_COMPARE(Comment(), kRetestWelcome);
    Click("RetestButton");
    QTRY_COMPARE_WITH_TIMEOUT(Comment(), QString("Program the USB Interface"), 5000);
  }

  // Call before whatever fails the board: once the Failed window is open,
  // keeps the report the main window shows and closes the Failed window
  // through its CloseButton.
  std::shared_ptr<FailedReport> CloseFailedWindowWhenShown() {
    auto report = std::make_shared<FailedReport>();
    // A watcher left over from a test that failed early must not reach
    // into the next test's windows.
    QPointer<TMainForm> main(&Main());
    WhenModal(
        [main, report](QWidget* modal) {
          auto* failed = qobject_cast<TRejectForm*>(modal);
          if (!failed || !main) return;
          auto* progress = main->findChild<QPlainTextEdit*>("Progress");
          report->seen = true;
          report->text = progress->toPlainText();
          report->red = progress->palette().color(QPalette::Text) == QColor(Qt::red);
          QTest::mouseClick(failed->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
        },
        kModalAttempts);
    return report;
  }

  std::string SerialFile() { return TempDir::Read(dir.File("data/Serial.csv")); }

  TempDir dir;
  std::unique_ptr<Backends> backends;
  std::unique_ptr<StationWindows> windows;
  std::unique_ptr<BoardSimPanel> panel;
  std::optional<StartupFailure> failure;
  std::vector<std::string> boxes;
};

// The Failed report of a reason as the main window shows it.
inline QString FailedReportText(const QString& reason) {
  return "Failure reason is: " + reason +
         "Write the failure reason on a reject tag and attach to the board";
}
