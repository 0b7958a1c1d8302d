// Every window and message box of the station shows exactly its own
// caption on a real X display: nothing of the application's title is added
// to it. Read back from the X server, as a window manager reads it.
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "gui/application_title.h"
#include "gui/board_sim_panel.h"
#include "gui/diag_form.h"
#include "gui/gui_station.h"
#include "gui/new_sequence_form.h"
#include "gui/passed_form.h"
#include "gui/reject_form.h"
#include "gui/temp_serial_form.h"
#include "sim/simulated_bench.h"
#include "x_window_title.h"

namespace {

// The window's title as the X server holds it, once Qt has sent it.
QString XTitle(QWidget* window) {
  QCoreApplication::processEvents();
  return QString::fromStdString(XWindowTitle(static_cast<unsigned long>(window->winId())));
}

}  // namespace

class CaptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsShowTheirOwnCaptions() {
    GuiStation g({"data", "log"});
    QVERIFY(!g.failure);
    g.Main().show();
    QCOMPARE(XTitle(&g.Main()), QString("Vostrane USB Manufacturing Set Up"));
    QCOMPARE(XTitle(g.windows->DiagForm()), QString("Diag Form"));
    g.Main().ShowPassed();
    QCOMPARE(XTitle(g.windows->PassedForm()), QString("PassedForm"));

    QString failed;
    WhenModal([&](QWidget* modal) {
      failed = XTitle(modal);
      QTest::mouseClick(modal->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    });
    g.Main().ShowFailedModal();
    QCOMPARE(failed, QString("RejectForm"));

    QString tempSerial;
    WhenModal([&](QWidget* modal) {
      tempSerial = XTitle(modal);
      qobject_cast<QDialog*>(modal)->reject();
    });
    g.windows->TempSerial()->Run("123456", QPoint(0, 0));
    QCOMPARE(tempSerial, QString("Temporary Serial Number"));

    QString newSequence;
    WhenModal([&](QWidget* modal) {
      newSequence = XTitle(modal);
      qobject_cast<QDialog*>(modal)->reject();
    });
    g.windows->NewSequence()->Run("/data/Serial.csv", "123456", QPoint(0, 0));
    QCOMPARE(newSequence, QString("New Sequence"));

    SimulatedBench world;
    BoardSimPanel panel(world);
    panel.show();
    QCOMPARE(XTitle(&panel), QString("Simulated board"));
  }

  // The application's own message boxes, owned by the main window or not.
  void messageBoxesShowTheirOwnCaptions_data() {
    QTest::addColumn<bool>("serviceNotification");
    QTest::newRow("owned") << false;
    QTest::newRow("system notice") << true;
  }

  void messageBoxesShowTheirOwnCaptions() {
    QFETCH(bool, serviceNotification);
    GuiStation g;
    g.Main().SetMessageBoxHookForTesting(nullptr);
    g.Main().show();
    QString caption;
    WhenModal([&](QWidget* modal) {
      caption = XTitle(modal);
      qobject_cast<QMessageBox*>(modal)->accept();
    });
    g.Main().MessageBox("Valid configuration not chosen", "Error", MessageButtons::Ok,
                        serviceNotification);
    QCOMPARE(caption, QString("Error"));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetApplicationTitle();  // as the station program names itself
  CaptionsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "captions_test.moc"
