// What the operator sees of the windows' sizes and places: every text fits
// its control with the fonts at hand, no dialog has an empty band, and the
// log window opens where it can be reached.
#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/diag_form.h"
#include "gui/new_sequence_form.h"
#include "gui/temp_serial_form.h"
#include "gui/widget_place.h"
#include "gui_station.h"

// Room a push button's frame takes either side of its text.
constexpr int kButtonFrame = 12;

class WindowFitTest : public QObject {
  Q_OBJECT

 private:
  // Labels and buttons of a window whose text is wider than the control.
  static QStringList Clipped(QWidget* window) {
    QStringList clipped;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      QString text;
      if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
      if (text.isEmpty() || !w->isVisibleTo(window)) continue;
      // A push button's size hint has a floor of its own; what must fit is
      // its text inside the frame.
      const int needed =
          qobject_cast<QPushButton*>(w)
              ? w->fontMetrics().horizontalAdvance(QString(text).remove('&')) + kButtonFrame
              : w->sizeHint().width();
      if (needed > w->width()) {
        clipped << QString("%1 (%2 > %3)").arg(text).arg(needed).arg(w->width());
      }
    }
    return clipped;
  }

 private slots:
  void dialogTextsFitTheirControls() {
    GuiStation g;
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{g.windows->TempSerial(), g.windows->NewSequence()}) {
      const QStringList clipped = Clipped(dialog);
      QVERIFY2(clipped.isEmpty(), qPrintable(dialog->windowTitle() + ": " + clipped.join(", ")));
    }
  }

  // The dialog's designed size is the whole window: inside the caption and
  // borders its buttons end near the bottom edge.
  void newSequenceHasNoEmptyBandBelowItsButtons() {
    GuiStation g;
    TNewSequence* dialog = g.windows->NewSequence();
    auto* use = dialog->findChild<QPushButton*>("UseButton");
    const int below = dialog->height() - use->geometry().bottom() - 1;
    QVERIFY2(below >= 4 && below <= 12, qPrintable(QString::number(below)));
    QCOMPARE(dialog->height() + kWindowFrameAllowance, 153);
  }

  void instructionBoxTakesNoFocusAndNoSelection() {
    GuiStation g;
    auto* progress = g.Find<QPlainTextEdit>("Progress");
    QCOMPARE(progress->focusPolicy(), Qt::NoFocus);
    QCOMPARE(progress->textInteractionFlags(), Qt::NoTextInteraction);
  }

  void windowIsMovedWhollyOnToTheScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    // The log window's designed place, 567 x 703 at 903,497.
    QTest::newRow("large screen keeps it") << QRect(0, 0, 1920, 1200) << QPoint(903, 497);
    QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << QPoint(713, 321);
    QTest::newRow("second screen to the right") << QRect(1280, 0, 1280, 1024) << QPoint(1280, 321);
    QTest::newRow("too small: top-left stays reachable")
        << QRect(0, 0, 640, 480) << QPoint(73, kWindowFrameAllowance);
  }

  void windowIsMovedWhollyOnToTheScreen() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    const QRect placed = FitOnScreen(QRect(903, 497, 567, 703), screen);
    QCOMPARE(placed.topLeft(), expected);
    QCOMPARE(placed.size(), QSize(567, 703));
  }

  void logWindowOpensOnTheScreen() {
    GuiStation shown({"data", "log"});
    TDiagForm* diag = shown.windows->DiagForm();
    QVERIFY(diag->isVisible());
    // The test screen is smaller than the log window's designed place.
    const QRect screen = diag->screen()->availableGeometry();
    const QRect placed = diag->geometry();
    QVERIFY(screen.width() < 903 + 567 || screen.height() < 497 + 703);
    QVERIFY(placed.left() >= screen.left());
    QVERIFY(placed.top() - kWindowFrameAllowance >= screen.top());
    QVERIFY(placed.right() <= screen.right());
    QVERIFY(placed.bottom() <= screen.bottom());
    QCOMPARE(placed.width(), 567);
    // Below the station window at its full height: its caption stays clear.
    QVERIFY(placed.top() - kWindowFrameAllowance >=
            TMainForm::kClientHeight + TMainForm::kFrameAllowance);
  }

  // The log window keeps its designed top, below the station window, and
  // is cut to the screen's height there; only a screen too short for the
  // least useful log moves it up.
  void logWindowStaysBelowTheStationWindow_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("large screen keeps it") << QRect(0, 0, 1920, 1200) << QRect(903, 497, 567, 703);
    QTest::newRow("1280x1024: cut at the bottom")
        << QRect(0, 0, 1280, 1024) << QRect(713, 497, 567, 527);
    QTest::newRow("1280x768: cut further") << QRect(0, 0, 1280, 768) << QRect(713, 497, 567, 271);
    QTest::newRow("too short: moved up as before")
        << QRect(0, 0, 1024, 600) << FitOnScreen(QRect(903, 497, 567, 703), QRect(0, 0, 1024, 600));
  }
  void logWindowStaysBelowTheStationWindow() {
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    QCOMPARE(FitBelowOnScreen(QRect(903, 497, 567, 703), screen, 200), expected);
  }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
