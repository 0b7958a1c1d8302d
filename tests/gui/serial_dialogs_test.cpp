/*
 * Plays the operator in the serial number dialogs and the yes/no message box and checks both what
 * they show and what they answer. The calls that open these windows return only once the window
 * has been closed, so each test first hands WhenModal a callback that will work the window. The
 * callback copies what it sees into locals of the test, and these are compared after the blocking
 * call has returned.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/new_sequence_form.h"
#include "gui/temp_serial_form.h"
#include "gui_station.h"

// Qt Test runs the private slots as tests; a slot whose name ends in _data supplies the rows for
// the slot of the same name without it.
class SerialDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void changeOnceDialogOffersTheNumberBelowTheCompactWindow() {
    GuiStation g;
    // Away from the screen's origin, a dialog placed relative to the screen instead of the window
    // would fail the position check: with the frame at 50,0 its left edge belongs at 75, not 25.
    g.Main().move(50, 0);
    g.Main().show();
    QString offered, title;
    bool justChecked = false;
    QPoint at;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<TTempSerial*>(modal);
      if (!dialog) return;
      title = dialog->windowTitle();
      at = dialog->pos();
      auto* number = dialog->findChild<QLineEdit*>("NewSerial");
      // Read before the edits below, which would otherwise hide what the dialog offered.
      offered = number->text();
      justChecked = dialog->findChild<QRadioButton*>("RadioJust")->isChecked();
      number->setText("500");
      QTest::mouseClick(dialog->findChild<QRadioButton*>("RadioOverwrite"), Qt::LeftButton);
      QTest::mouseClick(dialog->findChild<QPushButton*>("UseButton"), Qt::LeftButton);
    });
    TempSerialAnswer answer = g.Main().ShowTempSerial("000123");
    QCOMPARE(title, QString("Temporary Serial Number"));
    QCOMPARE(offered, QString("000123"));
    QVERIFY(justChecked);
    QCOMPARE(at, g.Main().frameGeometry().topLeft() + QPoint(25, g.Main().CompactHeight));
    QVERIFY(answer.accepted);
    QCOMPARE(answer.text, std::string("500"));
    QVERIFY(answer.radioOverwrite);
    // Only RadioOverwrite was clicked, so this holds only if choosing it clears RadioJust.
    QVERIFY(!answer.radioJust);
  }

  // The question before a number is given again: Return and Escape answer
  // No; only Yes itself gives it. The plain Yes/No questions keep Yes as
  // their default.
  void givenBeforeQuestionAnswersNoToReturn_data() {
    // Both enums travel as int and are cast back in the test; key is unused when pressYes is true.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("pressYes");
    QTest::addColumn<bool>("yes");
    const int defaultNo = static_cast<int>(MessageButtons::YesNoDefaultNo);
    const int plain = static_cast<int>(MessageButtons::YesNo);
    QTest::newRow("Return") << defaultNo << int(Qt::Key_Return) << false << false;
    QTest::newRow("Space") << defaultNo << int(Qt::Key_Space) << false << false;
    QTest::newRow("Escape") << defaultNo << int(Qt::Key_Escape) << false << false;
    // No is expected even here, so Tab must not leave Yes waiting for the Space that follows.
    QTest::newRow("Tab Space") << defaultNo << int(Qt::Key_Tab) << false << false;
    QTest::newRow("Yes clicked") << defaultNo << 0 << true << true;
    QTest::newRow("plain question, Return") << plain << int(Qt::Key_Return) << false << true;
  }

  void givenBeforeQuestionAnswersNoToReturn() {
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(bool, pressYes);
    QFETCH(bool, yes);
    GuiStation g;
    // With an empty hook the real box opens, which the callback needs to press keys in.
    g.Main().SetMessageBoxHookForTesting({});
    g.Main().show();
    QString caption;
    bool leftOpen = false;
    WhenModal([&](QWidget* modal) {
      caption = modal->windowTitle();
      modal->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(modal));
      auto keyTo = [modal](Qt::Key k) {
        QWidget* focus = modal->focusWidget();
        QTest::keyClick(focus ? focus : modal, k);
      };
      if (pressYes) {
        for (auto* b : modal->findChildren<QPushButton*>()) {
          // The mnemonic marker is dropped first, so "&Yes" matches as well as "Yes".
          if (b->text().remove('&') == "Yes") QTest::mouseClick(b, Qt::LeftButton);
        }
      } else {
        keyTo(static_cast<Qt::Key>(key));
        // After a Tab, a Space for whatever has the focus now.
        if (key == Qt::Key_Tab && modal->isVisible()) keyTo(Qt::Key_Space);
      }
      // A key that did nothing leaves the box to the test to close.
      if (modal->isVisible()) {
        // Closing the box could itself count as No, so without this flag a dead key would pass the
        // rows that expect No.
        leftOpen = true;
        modal->close();
      }
    });
    const MessageAnswer answer =
        g.Main().MessageBox("Serial number 000013 has already been given", "Serial Number Used",
                            static_cast<MessageButtons>(buttons), false);
    QCOMPARE(caption, QString("Serial Number Used"));
    QVERIFY(!leftOpen);
    QCOMPARE(answer, yes ? MessageAnswer::Yes : MessageAnswer::No);
  }

  void changeOnceDialogStartsFreshEachTime() {
    GuiStation g;
    g.Main().show();
    WhenModal([](QWidget* modal) {
      // Leaves the other choice set on a cancelled dialog; the second opening must not inherit it.
      modal->findChild<QRadioButton*>("RadioOverwrite")->setChecked(true);
      QTest::mouseClick(modal->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    });
    QVERIFY(!g.Main().ShowTempSerial("1").accepted);
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    TempSerialAnswer again = g.Main().ShowTempSerial("None");
    QVERIFY(!again.accepted);
    // The answer reports the controls even when the dialog is cancelled, which is how the reset
    // shows here.
    QVERIFY(again.radioJust);
    QCOMPARE(again.text, std::string("None"));
  }

  void changeAllDialogShowsTheTailOfALongPath() {
    GuiStation g;
    g.Main().show();
    const QString path = "/srv/production/stations/line-seven/shared-numbers/Serial.csv";
    QString shown;
    int dialogWidth = 0, labelWidth = 0, oneMoreWidth = 0;
    QPoint at;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<TNewSequence*>(modal);
      if (!dialog) return;
      at = dialog->pos();
      auto* label = dialog->findChild<QLabel*>("FileName");
      shown = label->text();
      dialogWidth = dialog->width();
      QFontMetrics metrics(label->font());
      labelWidth = metrics.horizontalAdvance(shown);
      // The tail with one more character of the path, measured in the label's own font so that the
      // check holds whatever font is installed.
      oneMoreWidth = metrics.horizontalAdvance(path.right(shown.size() + 1));
      QCOMPARE(dialog->findChild<QLineEdit*>("NewSerial")->text(), QString("000123"));
      QTest::mouseClick(dialog->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    });
    NewSequenceAnswer answer = g.Main().ShowNewSequence(path.toStdString(), "000123");
    QVERIFY(!answer.accepted);
    QVERIFY(shown.size() < path.size());
    QVERIFY(path.endsWith(shown));
    QVERIFY(labelWidth + 20 <= dialogWidth);
    // Together with the line above, this pins the longest tail that leaves 20 pixels free: in a
    // dialog 300 wide, the shown text takes at most 280 and one more character would exceed that.
    QVERIFY(oneMoreWidth + 20 > dialogWidth);
    QCOMPARE(at, g.Main().frameGeometry().topLeft() + QPoint(165, g.Main().CompactHeight));
  }

  void changeAllDialogKeepsAShortPathWhole() {
    TNewSequence dialog;
    dialog.SetFileName("C:/d/Serial.csv");
    // A path that fits must come back without any cut.
    QCOMPARE(dialog.FileNameCaption(), QString("C:/d/Serial.csv"));
    WhenModal([](QWidget* modal) {
      modal->findChild<QLineEdit*>("NewSerial")->setText("2000");
      QTest::mouseClick(modal->findChild<QPushButton*>("UseButton"), Qt::LeftButton);
    });
    NewSequenceAnswer answer = dialog.Run("C:/d/Serial.csv", "000123", QPoint(0, 0));
    QVERIFY(answer.accepted);
    QCOMPARE(answer.text, std::string("2000"));
  }
};

// Supplies main with a QApplication; the moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(SerialDialogsTest)
#include "serial_dialogs_test.moc"
