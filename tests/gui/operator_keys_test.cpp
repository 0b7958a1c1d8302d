// Keys an operator may press by mistake: none of them starts a run without
// a chosen variant, starts the flash tool, or rejects a board.
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "flashsimple/sim_flash_tool.h"
#include "gui_station.h"
#include "sequence/engine.h"

namespace {

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<Key>)

namespace {

// To the widget with the keyboard focus, as the keyboard delivers keys:
// accelerators and the tab chain take part.
void Press(QWidget& window, const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, k.key, k.modifiers);
  }
}

// Closes any modal window that opens while it lives, counting them: a stray
// Failed window would otherwise hold the test up.
class ModalCounter {
 public:
  ModalCounter() {
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      ++opened;
      if (auto* close = modal->findChild<QPushButton*>("CloseButton")) {
        QTest::mouseClick(close, Qt::LeftButton);
      } else {
        modal->close();
      }
    });
    watch_.start(10);
  }
  int opened = 0;

 private:
  QTimer watch_;
};

// Chooses the variant as the operator does in the list.
void Choose(GuiStation& g, const QString& partNumber) {
  auto* list = g.Find<QComboBox>("SelConfig");
  const int index = list->findText(partNumber);
  QVERIFY(index >= 0);
  list->setCurrentIndex(index);
  emit list->activated(index);
}

void ShowActive(GuiStation& g) {
  g.Main().show();
  g.Main().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&g.Main()));
}

}  // namespace

class OperatorKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void strayKeysAtStartUpStartNothing_data() {
    QTest::addColumn<std::vector<Key>>("keys");
    QTest::addColumn<bool>("chooseVariant");
    QTest::newRow("Alt+N") << std::vector<Key>{{Qt::Key_N, Qt::AltModifier}} << false;
    QTest::newRow("Tab Alt+N") << std::vector<Key>{{Qt::Key_Tab}, {Qt::Key_N, Qt::AltModifier}}
                               << false;
    QTest::newRow("Tab Tab Space")
        << std::vector<Key>{{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Space}} << false;
    QTest::newRow("Tab Space Return")
        << std::vector<Key>{{Qt::Key_Tab}, {Qt::Key_Space}, {Qt::Key_Return}} << false;
    // With a variant chosen only Program starts a run, never the Next
    // button lying behind it.
    QTest::newRow("Alt+N after a choice") << std::vector<Key>{{Qt::Key_N, Qt::AltModifier}} << true;
  }

  void strayKeysAtStartUpStartNothing() {
    QFETCH(std::vector<Key>, keys);
    QFETCH(bool, chooseVariant);
    GuiStation g;
    QVERIFY(!g.failure);
    ShowActive(g);
    if (chooseVariant) Choose(g, "DN-2010");
    ModalCounter modals;
    Press(g.Main(), keys);
    for (int i = 0; i < 5; ++i) g.Tick();
    // Still waiting on a welcome row (Space on Test may switch tables: that
    // starts nothing).
    QVERIFY(g.S().CurrentStage == &NewBoardSequence[0] || g.S().CurrentStage == &RetestSequence[0]);
    QVERIFY(g.Find<QPushButton>("NewButton")->isVisible());
    QVERIFY(g.Find<QPushButton>("RetestButton")->isVisible());
    QVERIFY(g.desktop.StartedPrograms.empty());
    // No run began: the panel still offers the number for the next card.
    QCOMPARE(g.Find<QWidget>("SerNo")->toolTip(), QString("Serial number for next card"));
    QCOMPARE(modals.opened, 0);
    QVERIFY(QApplication::focusWidget() != g.Find<QWidget>("Progress"));
  }

  // Program and Test hide once the run starts; the keyboard focus must not
  // fall on to Failed, where one Space would reject the board.
  void spaceDuringARunRejectsNothing() {
    GuiStation g;
    SimFlashTool tool(g.desktop, g.ini, g.S().FlashTool);
    tool.Install();
    tool.script.programTicks = 20;
    ShowActive(g);
    Choose(g, "DN-2010");
    QTest::mouseClick(g.Find<QPushButton>("NewButton"), Qt::LeftButton);
    ModalCounter modals;
    int ticks = 0;
    while (g.S().CurrentStage != &NewBoardSequence[3] && ticks < 100) {
      QVERIFY(QApplication::focusWidget() != g.Find<QWidget>("FailButton"));
      Press(g.Main(), {{Qt::Key_Space}, {Qt::Key_Return}});
      tool.Tick();
      g.Tick();
      ++ticks;
    }
    QCOMPARE(modals.opened, 0);
    QCOMPARE(g.S().CurrentStage, &NewBoardSequence[3]);
    QCOMPARE(tool.Downloads, 1);
    // The row that waits for the operator: Next is enabled and has the
    // focus, so Space means Next.
    QCOMPARE(QApplication::focusWidget(), g.Find<QWidget>("NextButton"));
  }

  // The tab chain by the station's moment. Idle: the variant list, Program
  // and Test, and with Advanced open the serial number buttons; never
  // Failed or Advanced. Out of sight in the compact window, the serial
  // number buttons are out of it; Next is out of it while covered.
  void tabVisitsOnlyWhatIsVisible() {
    GuiStation g;
    ShowActive(g);
    auto reachedByTab = [&g] {
      QSet<QString> reached;
      for (int i = 0; i < 12; ++i) {
        Press(g.Main(), {{Qt::Key_Tab}});
        if (QWidget* w = QApplication::focusWidget()) reached.insert(w->objectName());
      }
      return reached;
    };
    QCOMPARE(reachedByTab(), (QSet<QString>{"SelConfig", "NewButton", "RetestButton"}));
    QTest::mouseClick(g.Find<QPushButton>("EngineerButton"), Qt::LeftButton);
    QCOMPARE(reachedByTab(), (QSet<QString>{"SelConfig", "NewButton", "RetestButton",
                                            "ChangeButton", "ChangeAllButton"}));
  }

  // In a run Tab reaches Next alone, and nothing while Next waits
  // disabled, even with Advanced open: Failed, Advanced, the serial number
  // buttons and the variant list stay out of reach of stray keys.
  void inARunTabReachesOnlyNext() {
    GuiStation g;
    SimFlashTool tool(g.desktop, g.ini, g.S().FlashTool);
    tool.Install();
    tool.script.programTicks = 20;
    ShowActive(g);
    Choose(g, "DN-2010");
    QTest::mouseClick(g.Find<QPushButton>("EngineerButton"), Qt::LeftButton);
    QTest::mouseClick(g.Find<QPushButton>("NewButton"), Qt::LeftButton);
    ModalCounter modals;
    QSet<QString> reached;
    for (int ticks = 0; g.S().CurrentStage != &NewBoardSequence[3] && ticks < 100; ++ticks) {
      Press(g.Main(), {{Qt::Key_Tab}});
      if (QWidget* w = QApplication::focusWidget()) reached.insert(w->objectName());
      tool.Tick();
      g.Tick();
    }
    QCOMPARE(g.S().CurrentStage, &NewBoardSequence[3]);
    for (int i = 0; i < 6; ++i) {
      Press(g.Main(), {{Qt::Key_Tab}, {Qt::Key_Backtab}});
      if (QWidget* w = QApplication::focusWidget()) reached.insert(w->objectName());
    }
    reached.remove("MainForm");  // the window itself, where keys do nothing
    QCOMPARE(reached, QSet<QString>{"NextButton"});
    QCOMPARE(modals.opened, 0);
  }

  // Keyboard alone: the variant by Tab and the arrow keys, Program by Space,
  // Next by Space on the rows that wait for it, Failed by Alt+F.
  void keyboardAloneRunsAndFailsABoard() {
    GuiStation g;
    SimFlashTool tool(g.desktop, g.ini, g.S().FlashTool);
    tool.Install();
    ShowActive(g);
    while (QApplication::focusWidget() != g.Find<QWidget>("SelConfig")) {
      Press(g.Main(), {{Qt::Key_Tab}});
    }
    Press(g.Main(), {{Qt::Key_Down}});
    QVERIFY(g.S().SelectedConfig != 0);
    while (QApplication::focusWidget() != g.Find<QWidget>("NewButton")) {
      Press(g.Main(), {{Qt::Key_Tab}});
    }
    Press(g.Main(), {{Qt::Key_Space}});
    QVERIFY(!g.Find<QPushButton>("NewButton")->isVisible());
    for (int ticks = 0; g.S().CurrentStage != &NewBoardSequence[3] && ticks < 100; ++ticks) {
      tool.Tick();
      g.Tick();
    }
    QCOMPARE(QApplication::focusWidget(), g.Find<QWidget>("NextButton"));
    Press(g.Main(), {{Qt::Key_Space}});
    g.Tick();
    QCOMPARE(g.S().CurrentStage, &NewBoardSequence[4]);

    // Alt+F: the Failed window, closed by the operator's Return.
    bool failedShown = false;
    WhenModal([&failedShown](QWidget* modal) {
      failedShown = modal->objectName() == "RejectForm";
      QTest::keyClick(modal, Qt::Key_Return);
    });
    Press(g.Main(), {{Qt::Key_F, Qt::AltModifier}});
    QTRY_VERIFY(failedShown);
    g.Tick();
    QVERIFY(g.Find<QPushButton>("NewButton")->isVisible());
    // Alt+F left no focus on Failed for a Space to press again.
    QVERIFY(QApplication::focusWidget() != g.Find<QWidget>("FailButton"));
  }
};

QTEST_MAIN(OperatorKeysTest)
#include "operator_keys_test.moc"
