/*
 * Drives the program's main window as an operator would and checks what it shows, where its
 * windows lie and which timers run. Clicks reach the buttons as mouse events, while g.Tick() steps
 * the engine by hand, so a test can tell what a click changes at once from what waits for the next
 * tick. Message boxes are collected in g.boxes, and modal windows are met by a WhenModal callback
 * set up before the click that opens them.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/diag_form.h"
#include "gui/passed_form.h"
#include "gui/records_status_line.h"
#include "gui/reject_form.h"
#include "gui_station.h"
#include "sequence/engine.h"

// Every slot builds its own GuiStation, so no choice, table or window position carries over from
// one test to the next. QVERIFY and QCOMPARE return from the slot on failure, so later lines may
// rely on what earlier ones checked.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  static QString Text(GuiStation& g, const char* label) { return g.Find<QLabel>(label)->text(); }
  static QString ProgressText(GuiStation& g) {
    return g.Find<QPlainTextEdit>("Progress")->toPlainText();
  }
  // Sends a real press and release to the middle of the button, so a disabled button ignores it,
  // as it would ignore the operator.
  static void Click(GuiStation& g, const char* button) {
    QTest::mouseClick(g.Find<QPushButton>(button), Qt::LeftButton);
  }

 private slots:
  void startsCompactOnTheWelcomeRow() {
    GuiStation g;
    QVERIFY(!g.failure);
    TMainForm& main = g.Main();
    QCOMPARE(main.windowTitle(), QString("Vostrane USB Manufacturing Set Up"));
    for (const char* name :
         {"Progress",   "Comment",        "SerNo",      "Image",        "Label1",
          "SelConfig",  "Label2",         "ImageName",  "Label4",       "HWType",
          "Label3",     "USBSerial",      "NextButton", "NewButton",    "RetestButton",
          "FailButton", "EngineerButton", "GroupBox1",  "ChangeButton", "ChangeAllButton",
          "LastSerNo"}) {
      QVERIFY2(g.Find<QWidget>(name), name);
    }
    QCOMPARE(g.Timer("ActionTimer")->interval(), 100);
    QCOMPARE(g.Timer("USBLink")->interval(), 10);
    // Compact: the group of serial number buttons is below the window's edge.
    QCOMPARE(main.width(), 792);
    QCOMPARE(g.Main().FullHeight, 361 + TMainForm::kFrameAllowance);
    // The sum is 312 and counts the window's frame. QWidget::height() leaves the frame out, so the
    // next check takes kFrameAllowance off first.
    QCOMPARE(g.Main().CompactHeight, 231 + 49 + 32);
    QCOMPARE(main.height(), g.Main().CompactHeight - TMainForm::kFrameAllowance);
    QVERIFY(main.height() <= g.Find<QGroupBox>("GroupBox1")->y());
    // 231 + 49 is 280; with the 312 above, this holds only while kFrameAllowance is at most 32.
    QVERIFY(main.height() >= 231 + 49);
    // Program lies over Next, in front of it.
    QCOMPARE(g.Find<QPushButton>("NewButton")->geometry(),
             g.Find<QPushButton>("NextButton")->geometry());
    // Equal rectangles do not tell which button is in front; childAt returns the topmost one at
    // that point.
    QCOMPARE(main.childAt(40, 250), g.Find<QPushButton>("NewButton"));
    QCOMPARE(Text(g, "Comment"), QString("Start the programming & test of a New Dornick Board"));
    QVERIFY(ProgressText(g).startsWith("1. Check the part number at the top right is correct\n"));
    QCOMPARE(Text(g, "SerNo"), QString("Auto"));
    QCOMPARE(g.Find<QLabel>("SerNo")->palette().color(QPalette::Window), QColor(192, 220, 192));
    QCOMPARE(g.Find<QLabel>("SerNo")->toolTip(), QString("Serial number for next card"));
    QCOMPARE(Text(g, "LastSerNo"), QString("None"));
    auto* list = g.Find<QComboBox>("SelConfig");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QString("DN-2012"));
    // -1 is Qt's index for no current entry: the list is filled but nothing is preselected, so a
    // run cannot start on a variant nobody picked.
    QCOMPARE(list->currentIndex(), -1);
    QVERIFY(Text(g, "ImageName").isEmpty());
    QVERIFY(!g.windows->DiagForm()->isVisible());
  }

  void programWithoutAChoiceOnlyAnswers() {
    GuiStation g;
    g.Main().show();
    Click(g, "NewButton");
    QCOMPARE(g.boxes.size(), size_t(1));
    QCOMPARE(g.boxes[0].text, std::string("Valid configuration not chosen"));
    QCOMPARE(g.boxes[0].caption, std::string("Error"));
    // The refused click must leave no work behind: a tick later the engine is still on the first
    // row.
    g.Tick();
    QCOMPARE(g.S().CurrentStage, &NewBoardSequence[0]);
    QVERIFY(g.Find<QPushButton>("NewButton")->isVisible());
  }

  void applicationMessageBoxHasCaptionTextAndOk() {
    GuiStation g;
    // With no hook the message opens as a real QMessageBox instead of landing in g.boxes.
    g.Main().SetMessageBoxHookForTesting(nullptr);
    g.Main().show();
    QString title, text;
    // Set up before the clicks, because the open box holds Click until its Ok is pressed. Any
    // other modal widget is passed over, which leaves title and text empty and fails the compares.
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    Click(g, "RetestButton");  // switches tables: no box
    g.Tick();
    // Now on the retest table, the same button asks for a run, and that needs a variant.
    Click(g, "RetestButton");
    QCOMPARE(title, QString("Error"));
    QCOMPARE(text, QString("Valid configuration not chosen"));
  }

  void testSwitchesToTheRetestWelcomeRow() {
    GuiStation g;
    g.Main().show();
    Click(g, "RetestButton");
    // The click alone changes no text; the engine changes rows at the tick below.
    QCOMPARE(Text(g, "Comment"), QString("Start the programming & test of a New Dornick Board"));
    g.Tick();
    QCOMPARE(Text(g, "Comment"),
             QString("Testing an already programmed (or repaired) Dornick Board"));
    QVERIFY(ProgressText(g).endsWith("click Program at the bottom of the window"));
    QVERIFY(g.boxes.empty());
  }

  void choosingAVariantShowsItAndProgramStartsTheRun() {
    GuiStation g;
    g.Main().show();
    auto* list = g.Find<QComboBox>("SelConfig");
    list->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it itself.
    emit list->activated(0);
    QCOMPARE(Text(g, "ImageName"), QString("kelpa12v"));
    QCOMPARE(Text(g, "HWType"), QString("12V"));
    QCOMPARE(Text(g, "USBSerial"), QString("DK12"));
    QVERIFY(g.boxes.empty());
    Click(g, "NewButton");
    // The buttons and the serial number's tooltip change with the click itself, before any tick;
    // the Comment text follows at the tick.
    QVERIFY(!g.Find<QPushButton>("NewButton")->isVisible());
    QVERIFY(!g.Find<QPushButton>("RetestButton")->isVisible());
    QCOMPARE(g.Find<QLabel>("SerNo")->toolTip(), QString("Serial number for card"));
    g.Tick();
    QCOMPARE(Text(g, "Comment"), QString("Program the embedded H8"));
    QVERIFY(g.Find<QPushButton>("NextButton")->isVisible());
    // Next comes into sight where Program was, but disabled, so a second click on the same spot
    // cannot skip this row.
    QVERIFY(!g.Find<QPushButton>("NextButton")->isEnabled());
  }

  void failedShowsTheFailedWindowThenTheFirstRow() {
    GuiStation g;
    // Away from the screen's corner, so that a Failed window left at a default position would not
    // match by chance.
    g.Main().move(40, 30);
    g.Main().show();
    bool seen = false, timerStopped = false, red = false;
    QRect placed;
    QString report;
    WhenModal([&](QWidget* modal) {
      auto* failed = qobject_cast<TRejectForm*>(modal);
      if (!failed) return;
      seen = true;
      // These values are copied while the window is open: once Click returns, the timer runs again
      // and the text is black.
      placed = failed->geometry();
      timerStopped = !g.Timer("ActionTimer")->isActive();
      auto* progress = g.Find<QPlainTextEdit>("Progress");
      report = progress->toPlainText();
      red = progress->palette().color(QPalette::Text) == QColor(Qt::red);
      QCOMPARE(failed->findChild<QLabel*>("ALabel")->text(), QString("Failed"));
      QTest::mouseClick(failed->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    });
    Click(g, "FailButton");
    QVERIFY(seen);
    QVERIFY(timerStopped);
    QVERIFY(red);
    QCOMPARE(report, QString("Failure reason is: Board failure detected by operator\n"
                             "Write the failure reason on a reject tag and attach to the board"));
    QRect main = g.Main().frameGeometry();
    QCOMPARE(placed.x(), main.x());
    // 252 pixels below the top of the main window's frame: with the frame at y 30, the Failed
    // window is at 282.
    QCOMPARE(placed.y(), main.y() + 236 + 16);
    QCOMPARE(placed.width(), main.width());
    // Afterwards: timer running again, black text, first row on the next tick.
    QVERIFY(g.Timer("ActionTimer")->isActive());
    // Stopped again so that the g.Tick() below is the one step the engine takes.
    g.Timer("ActionTimer")->stop();
    QCOMPARE(g.Find<QPlainTextEdit>("Progress")->palette().color(QPalette::Text),
             QColor(Qt::black));
    g.Tick();
    QCOMPARE(g.S().CurrentStage, &NewBoardSequence[0]);
    QCOMPARE(Text(g, "Comment"), QString("Start the programming & test of a New Dornick Board"));
    QVERIFY(ProgressText(g).startsWith("1. Check the part number"));
  }

  void failedWindowIgnoresEscape() {
    GuiStation g;
    g.Main().show();
    int escapes = 0;
    WhenModal([&](QWidget* modal) {
      QTest::keyClick(modal, Qt::Key_Escape);
      // Counts the window outliving the key, so 1 means Escape did not close it. 0 would mean that
      // it closed or that the callback never ran.
      escapes += modal->isVisible() ? 1 : 0;
      QTest::mouseClick(modal->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    });
    Click(g, "FailButton");
    QCOMPARE(escapes, 1);
  }

  void advancedTogglesTheHeightAndBack() {
    GuiStation g;
    g.Main().show();
    const int compact = g.Main().height();
    Click(g, "EngineerButton");
    // The inner height, without the frame: FullHeight less kFrameAllowance.
    QCOMPARE(g.Main().height(), 361);
    QVERIFY(g.Find<QPushButton>("ChangeButton")->isVisible());
    Click(g, "EngineerButton");
    QCOMPARE(g.Main().height(), compact);
  }

  void changeOnceEndsWithTheCompactWindow() {
    GuiStation g;
    g.Main().show();
    Click(g, "EngineerButton");
    // Whatever the command asks, the operator cancels it.
    WhenModal([](QWidget* modal) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    Click(g, "ChangeButton");
    // Compact again without a second click on EngineerButton, even though the operator cancelled.
    QCOMPARE(g.Main().height(), g.Main().CompactHeight - TMainForm::kFrameAllowance);
  }

  void passedWindowSitsBelowTheMainWindow() {
    GuiStation g;
    g.Main().move(10, 20);
    g.Main().show();
    // Returns with the notice still open, unlike the Failed window, so no WhenModal is needed
    // here.
    g.Main().ShowPassed();
    TPassedForm* passed = g.windows->PassedForm();
    QVERIFY(passed->isVisible());
    QRect main = g.Main().frameGeometry();
    QCOMPARE(passed->geometry().x(), main.x());
    // y + height is the first row below the main window's frame; less 4, the notice overlaps the
    // frame by four pixels.
    QCOMPARE(passed->geometry().y(), main.y() + main.height() - 4);
    QCOMPARE(passed->width(), main.width());
    QCOMPARE(passed->findChild<QLabel*>("Label")->text(), QString("Board has passed all tests"));
    QTest::mouseClick(passed->findChild<QPushButton*>("OK"), Qt::LeftButton);
    QVERIFY(!passed->isVisible());
    // Shown a second time after OK: the same form is used again, and this time the program hides
    // it, not the operator.
    g.Main().ShowPassed();
    g.Main().HidePassed();
    QVERIFY(!passed->isVisible());
  }

  // The records' status line says why records wait; no notice may cover it
  // (the Passed notice from the compact window's foot, the Failed window
  // from the Next button's row) and it covers no control. Compact and at
  // full height.
  void recordsStatusLineIsCoveredByNoNotice() {
    GuiStation g;
    g.Main().move(40, 30);
    g.Main().show();
    std::string text =
        "Records: 1 not saved yet \u2014 the record file is locked by another program";
    // A child of the main window, which deletes it. The reader holds text by reference, so a new
    // text appears at the next Update().
    auto* line = new RecordsStatusLine(&g.Main(), [&text] { return text; });
    // Compact comes first because EngineerButton toggles: one click in the second pass opens the
    // full height.
    for (bool full : {false, true}) {
      if (full) Click(g, "EngineerButton");
      line->Update();
      QVERIFY(line->isVisible());
      // In screen coordinates, since the notices are windows of their own; the controls below
      // share the line's parent and are compared in its coordinates. Taken afresh in each pass, as
      // the window's height has changed.
      const QRect status(line->mapToGlobal(QPoint(0, 0)), line->size());
      for (QWidget* control : g.Main().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden controls may share the line's place without covering it.
        if (control == line || !control->isVisible()) continue;
        QVERIFY2(!control->geometry().intersects(line->geometry()),
                 qPrintable(control->objectName()));
      }
      g.Main().ShowPassed();
      const QRect passed = g.windows->PassedForm()->frameGeometry();
      QVERIFY2(!passed.intersects(status), qPrintable(QString("passed %1,%2 status %3,%4")
                                                          .arg(passed.y())
                                                          .arg(passed.bottom())
                                                          .arg(status.y())
                                                          .arg(status.bottom())));
      g.Main().HidePassed();
      QRect failed;
      WhenModal([&](QWidget* modal) {
        failed = modal->frameGeometry();
        QTest::mouseClick(modal->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
      });
      Click(g, "FailButton");
      // A rectangle never filled in intersects nothing, so without this check the next one would
      // pass even if no Failed window had opened.
      QVERIFY(!failed.isEmpty());
      QVERIFY(!failed.intersects(status));
    }
    // Each reason it gives is read whole, without the tooltip.
    for (const char* reason : {"the record file is locked by another program",
                               "the record file cannot be written", "the disk is full"}) {
      text = std::string("Records: 12 not saved yet \u2014 ") + reason;
      line->Update();
      // The height the wrapped text needs at the present width; more than the line's own height
      // would cut the reason off.
      QVERIFY2(line->heightForWidth(line->width()) <= line->height(), reason);
    }
    text =
        "Records: 3 waiting for the line server \u2014 server not reachable (connection refused)";
    line->Update();
    QVERIFY(line->heightForWidth(line->width()) <= line->height());
  }

  // An idle station sleeps: the link timer runs only with the link active,
  // and the action timer rests on the welcome row until a click gives the
  // engine work.
  void idleStationLetsItsTimersRest() {
    GuiStation g;
    g.Main().show();
    QTimer* action = g.Timer("ActionTimer");
    // Started by hand, so that finding it stopped after the tick shows that the tick stopped it.
    action->start();
    g.Tick();
    QVERIFY(!action->isActive());
    QVERIFY(!g.Timer("USBLink")->isActive());
    Click(g, "RetestButton");  // switches tables at the next tick
    // The click itself wakes the timer; otherwise no tick would come to carry out the switch.
    QVERIFY(action->isActive());
    g.Tick();
    QCOMPARE(g.S().CurrentStage, &RetestSequence[0]);
    QVERIFY(!action->isActive());
    // Set directly on the station: the link timer follows the flag at the next tick, in both
    // directions.
    g.S().LinkActive = 1;
    g.Tick();
    QVERIFY(g.Timer("USBLink")->isActive());
    g.S().LinkActive = 0;
    g.Tick();
    QVERIFY(!g.Timer("USBLink")->isActive());
  }

  void logWindowShowsWithTwoParametersAndCollectsLines() {
    GuiStation shown({"data", "log"});
    QVERIFY(!shown.failure);
    TDiagForm* diag = shown.windows->DiagForm();
    QVERIFY(diag->isVisible());
    QCOMPARE(diag->windowTitle(), QString("Diag Form"));
    shown.S().Diag.DiagLogEnabled = true;
    shown.S().Diag.DiagPrintf("FT_Open status %d\r\n", 2);
    shown.S().Diag.DiagPrintf("done");
    // Called directly, so the lines are in Output without waiting for a timer.
    diag->TheTimerTimer();
    auto* output = diag->findChild<QPlainTextEdit*>("Output");
    QVERIFY(output->isReadOnly());
    // The single \r\n of the first call comes out as two line breaks, leaving an empty line before
    // "done"; the second call has no line end and adds none.
    QCOMPARE(output->toPlainText(), QString("FT_Open status 2\n\ndone"));
  }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include has to follow
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
