// The station's windows under a real window manager (openbox, started by
// the test on the Xvfb display), where frames, placement and the keyboard
// focus are the manager's: every window lies wholly on the screen with its
// frame, the station window never covers the log window's caption, and
// the simulated board's panel never takes the operator's keys while its
// controls still work by mouse.
#include <QScreen>
#include <QtTest>

#include "gui/diag_form.h"
#include "gui/passed_form.h"
#include "gui/window_bench.h"
#ifdef STATION_RECORDS_WINDOW
#include "gui/records_form.h"
#endif
#include "openbox_desktop.h"

namespace {

// Looks for up to 10 s, 50 ms apart.
constexpr int kSettleMs = 10000;

QRect Area(QWidget* w) { return w->screen()->availableGeometry(); }

// Shown, mapped and framed by the window manager.
bool Framed(QWidget* w) {
  return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() &&
         w->frameGeometry() != w->geometry();
}

QString Describe(QWidget* w) {
  const QRect f = w->frameGeometry();
  return QString("%1 frame %2,%3 %4x%5")
      .arg(w->windowTitle())
      .arg(f.x())
      .arg(f.y())
      .arg(f.width())
      .arg(f.height());
}

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(desktop_.Start(), "openbox did not start"); }

  // Space and Tab-Space reach the station, never the panel's "Blank the
  // serial number" or switches; a click on the panel still works.
  void panelOpensBesideWithoutTakingTheKeys() {
    WindowBench b;
    QVERIFY(!b.failure);
    BoardSimPanel* panel = b.panel.get();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(&b.Main()) && Framed(panel), kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() != nullptr, kSettleMs);
    // The manager has had its say about the focus once both windows show.
    QTest::qWait(500);
    QVERIFY2(QApplication::activeWindow() != panel, "the panel took the focus");
    QTRY_VERIFY2_WITH_TIMEOUT(Area(panel).contains(panel->frameGeometry()),
                              qPrintable(Describe(panel)), kSettleMs);
    QVERIFY2(!panel->frameGeometry().intersects(b.Main().frameGeometry()),
             qPrintable(Describe(panel) + " / " + Describe(&b.Main())));

    // A click on the panel works, and leaves the keys with the station.
    b.World().Board.Values.SerialNumber = 4242;  // a numbered board
    auto* blank = b.PanelControl<QWidget>("BlankSerialButton");
    const QPoint at = blank->mapToGlobal(blank->rect().center());
    QVERIFY(Xdotool(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(b.World().Board.Values.SerialNumber, -1, kSettleMs);
    QTest::qWait(300);
    QVERIFY2(QApplication::activeWindow() != panel, "a click gave the panel the focus");

    // Space, Tab and Space again reach the station, never the panel's
    // "Blank the serial number" or its switches.
    const int32_t serial = 4243;
    b.World().Board.Values.SerialNumber = serial;
    QVERIFY(Xdotool({"key", "--delay", "50", "space", "Tab", "space"}));
    b.StepUntil([&b] { return !b.boxes.empty(); }, 20);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(!focus || focus->window() != panel);
    QCOMPARE(b.World().Board.Values.SerialNumber, serial);
    QCOMPARE(b.World().Board.Values.Switches, 0);
    QVERIFY(QApplication::activeWindow() != panel);

    // The Passed notice takes the keyboard while it shows; once the station
    // takes it down, the keyboard is the station's again, not the panel's
    // nor the desktop's.
    b.Main().ShowPassed();
    TPassedForm* passed = b.windows->PassedForm();
    QTRY_VERIFY_WITH_TIMEOUT(passed->windowHandle() && passed->windowHandle()->isExposed(),
                             kSettleMs);
    QTest::qWait(300);
    b.Main().HidePassed();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &b.Main(), kSettleMs);
  }

  // The station window moved low on the screen, Advanced open: the panel
  // follows it and stays on the screen, covering none of it (its variant
  // list and Advanced above all).
  void panelKeepsClearOfALowStationWindow() {
    WindowBench b;
    QVERIFY(!b.failure);
    b.Click("EngineerButton");
    BoardSimPanel* panel = b.panel.get();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(&b.Main()) && Framed(panel), kSettleMs);
    for (const QPoint at : {QPoint(240, 600), QPoint(0, 620), QPoint(470, 630)}) {
      b.Main().SetWindowPosition(at.x(), at.y());
      QTRY_COMPARE_WITH_TIMEOUT(b.Main().frameGeometry().topLeft(), at, kSettleMs);
      QTRY_VERIFY2_WITH_TIMEOUT(!panel->frameGeometry().intersects(b.Main().frameGeometry()) &&
                                    Area(panel).contains(panel->frameGeometry()),
                                qPrintable(Describe(panel) + " / " + Describe(&b.Main())),
                                kSettleMs);
    }
  }

  // With Advanced open and the log window shown: each window wholly on the
  // screen, frame included, and the log window's caption uncovered.
  void windowsLieOnTheScreenWithTheirFrames() {
    WindowBench b({"data", "log"});
    QVERIFY(!b.failure);
    b.Click("EngineerButton");
    QWidget* diag = b.windows->DiagForm();
    std::vector<QWidget*> windows{&b.Main(), diag, b.panel.get()};
#ifdef STATION_RECORDS_WINDOW
    TRecordsForm records(b.dir.File("records.sqlite3"));
    records.show();
    windows.push_back(&records);
#endif
    for (QWidget* w : windows) {
      QTRY_VERIFY2_WITH_TIMEOUT(Framed(w), qPrintable(w->windowTitle()), kSettleMs);
    }
    for (QWidget* w : windows) {
      QTRY_VERIFY2_WITH_TIMEOUT(Area(w).contains(w->frameGeometry()), qPrintable(Describe(w)),
                                kSettleMs);
    }
    const QRect caption(diag->frameGeometry().topLeft(),
                        QPoint(diag->frameGeometry().right(), diag->geometry().top() - 1));
    QVERIFY2(!b.Main().frameGeometry().intersects(caption),
             qPrintable(Describe(&b.Main()) + " / " + Describe(diag)));
  }

 private:
  OpenboxDesktop desktop_;
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
