// The station's labels through a whole board run on the program's
// simulated bench: the record saved at the verdict becomes a serial label
// or a reject tag, printed off the window's thread, shown on the line
// under the run buttons and noted beside the record; a printer that is
// not there changes neither the verdict nor the record and is told.
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <optional>

#include "gui/operator_sign_in.h"
#include "gui/passed_form.h"
#include "gui/records_form.h"
#include "sequence/engine.h"

#ifdef STATION_LABELS
#include "app/records_startup.h"
#include "app/station_labels.h"
#include "labels/cups_server.h"
#include "labels/label_checks.h"
#include "records/record_store.h"
#include "records/recorder/station_records.h"
#include "support/loopback_listener.h"
#endif
#include "window_bench.h"

#ifdef STATION_LABELS
namespace {

// A station on the simulated bench keeping records, with the line's
// settings file written before the labels start (none when settings is
// empty).
struct LabelledStation {
  explicit LabelledStation(const std::string& settings) {
    if (!settings.empty()) b.dir.Write("data/Line.cfg", settings);
    line.RecordsPath = b.dir.File("records.sqlite3");
    records = StartRecords(b.windows->GetStation(), line, log);
    if (records) labels = StationLabels::Start(b.dir.File("data/"), &b.Main(), log);
    if (labels) labels->Follow(records->Local->Recorder(), &records->Local->Store());
  }
  ~LabelledStation() {
    labels.reset();
    if (records) records->Close(log);
  }

  // A retest of a full board, passed or (without its hopper) failed; the
  // record of the run it saved.
  RunRecord Retest(bool pass) {
    if (!pass && !b.PanelControl<QAbstractButton>("NoHopperCheck")->isChecked())
      b.ClickPanel("NoHopperCheck");
    if (pass && b.PanelControl<QAbstractButton>("NoHopperCheck")->isChecked())
      b.ClickPanel("NoHopperCheck");
    b.Choose("DN-2010");
    if (b.Comment() == kRetestWelcome) {
      b.Click("RetestButton");
      b.StepUntil([this] { return b.Comment() == "Program the USB Interface"; });
    } else {
      b.StartRetest();
    }
    const auto failed = b.CloseFailedWindowWhenShown();
    if (pass) {
      b.StepUntil([this] { return b.windows->PassedForm()->isVisible(); });
      b.StepUntil([this] { return b.Find<QPushButton>("NextButton")->isEnabled(); });
      b.Click("NextButton");
    } else {
      b.StepUntil([&failed] { return failed->seen; });
    }
    b.StepUntil([this] { return b.Comment() == kRetestWelcome; });
    std::vector<SqlRow> rows;
    records->Local->Store().Db().Query("SELECT id FROM runs ORDER BY started_at DESC LIMIT 1", {},
                                       &rows);
    if (rows.empty()) return {};
    return records->Local->Store().Load(rows[0][0].value_or("")).value_or(RunRecord{});
  }

  QString Status() { return b.Find<QLabel>("LabelStatus")->text(); }
  bool StatusRed() { return b.Find<QLabel>("LabelStatus")->styleSheet().contains("a00000"); }

  WindowBench b;
  CommandLine line;
  std::vector<std::string> said;
  std::function<void(const std::string&)> log = [this](const std::string& t) { said.push_back(t); };
  std::unique_ptr<RecordsStartup> records;
  std::unique_ptr<StationLabels> labels;
};

}  // namespace
#endif

class LabelsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void passedBoardGetsItsSerialLabelAsPdf() {
#ifdef STATION_LABELS
    LabelledStation s("printer = pdf\nfolder = labels\nbarcode = datamatrix\n");
    QVERIFY(s.labels);
    const RunRecord run = s.Retest(true);
    QCOMPARE(run.Verdict, std::string(verdict::kPassed));
    QTRY_VERIFY_WITH_TIMEOUT(s.Status().contains("printed"), 10000);
    QVERIFY2(s.Status().startsWith("Serial label 000005 printed (pdf "), qPrintable(s.Status()));
    QVERIFY(!s.StatusRed());
    QVERIFY(s.b.Find<QPushButton>("ReprintButton")->isVisible());
    const auto note = s.records->Local->Store().LabelOf(run.Id);
    QVERIFY(note);
    QCOMPARE(note->Status, std::string(label_status::kPrinted));
    const std::string pdf = note->Printer.substr(4);
    QVERIFY2(pdf.rfind(s.b.dir.File("data/labels/"), 0) == 0, pdf.c_str());
    QCOMPARE(DecodedCodes(PdfPicture(pdf)), std::vector<std::string>{"000005"});
    QVERIFY(PdfText(pdf).find("DN-2010") != std::string::npos);
#else
    QSKIP("no labels in this build");
#endif
  }

  void failedBoardsTagGoesToTheZplPrinterAndAFaultIsTold() {
#ifdef STATION_LABELS
    std::optional<LoopbackListener> printer(std::in_place);
    const int port = printer->Port();
    LabelledStation s("printer = zpl\naddress = 127.0.0.1:" + std::to_string(port) + "\n");
    QVERIFY(s.labels);
    RunRecord run = s.Retest(false);
    QCOMPARE(run.Verdict, std::string(verdict::kFailed));
    QVERIFY(printer->WaitFor(1, 10000));
    const std::string zpl = printer->Received().at(0);
    QVERIFY(zpl.find("^FH^FDFailure reason is: No hopper^FS") != std::string::npos);
    QVERIFY(zpl.find("^FH^FDMA," + run.Id + "^FS") != std::string::npos);
    QTRY_VERIFY_WITH_TIMEOUT(s.Status().contains("printed"), 10000);
    QVERIFY2(
        s.Status().startsWith("Reject tag of run " + QString::fromStdString(run.Id.substr(0, 8))),
        qPrintable(s.Status()));

    // Reprint sends the same tag again.
    s.b.Click("ReprintButton");
    QVERIFY(printer->WaitFor(2, 10000));
    QCOMPARE(printer->Received().at(1), zpl);

    // The printer gone: the next run's verdict and record are as ever, the
    // operator is told in red and may print it again.
    printer.reset();
    run = s.Retest(false);
    QCOMPARE(run.Verdict, std::string(verdict::kFailed));
    QCOMPARE(run.FailureReason, std::string("No hopper\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(s.Status().contains("not printed"), 10000);
    QVERIFY2(s.Status().contains("cannot connect to 127.0.0.1:" + QString::number(port)),
             qPrintable(s.Status()));
    QVERIFY(s.StatusRed());
    QVERIFY(s.b.Find<QPushButton>("ReprintButton")->isVisible());
    const auto note = s.records->Local->Store().LabelOf(run.Id);
    QVERIFY(note);
    QCOMPARE(note->Status, std::string(label_status::kNotPrinted));
    QVERIFY(note->Problem.find("cannot connect") != std::string::npos);
#else
    QSKIP("no labels in this build");
#endif
  }

  // A CUPS queue that is stopped takes the job and keeps it: the operator
  // is told in red, the verdict and the record are as ever.
  void stoppedCupsQueueIsToldAndTheRunIsRecorded() {
#ifdef STATION_LABELS
    CupsServer cups;
    QVERIFY2(cups.Error().empty(), cups.Error().c_str());
    qputenv("CUPS_SERVER", QByteArray::fromStdString(cups.Socket()));
    cups.AddQueue("tags");
    QVERIFY2(cups.Error().empty(), cups.Error().c_str());
    QVERIFY2(cups.SetEnabled("tags", false), cups.Error().c_str());
    LabelledStation s("printer = system\nprinter name = tags\n");
    QVERIFY(s.labels);
    const RunRecord run = s.Retest(false);
    QCOMPARE(run.Verdict, std::string(verdict::kFailed));
    QCOMPARE(run.FailureReason, std::string("No hopper\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.Status().startsWith("Printing"), 20000);
    QVERIFY2(s.Status().endsWith("sent, but printer tags is stopped: the label waits in its queue"),
             qPrintable(s.Status()));
    QVERIFY(s.StatusRed());
    QVERIFY(s.b.Find<QPushButton>("ReprintButton")->isVisible());
    const auto note = s.records->Local->Store().LabelOf(run.Id);
    QVERIFY(note);
    QCOMPARE(note->Printer, std::string("printer tags"));
    QCOMPARE(note->Problem, std::string("printer tags is stopped: the label waits in its queue"));
    qunsetenv("CUPS_SERVER");
#else
    QSKIP("no labels in this build");
#endif
  }

  void malformedSettingsAreToldAndRunsAreRecordedWithoutLabels() {
#ifdef STATION_LABELS
    LabelledStation s("printer = zpl\naddress = 127.0.0.1\nbarcode = qr\n");
    QVERIFY(s.labels);
    QCOMPARE(s.Status(),
             QString("No labels: Line.cfg line 3: the barcode is code128 or datamatrix"));
    QVERIFY(s.StatusRed());
    QCOMPARE(s.said.back(),
             std::string("no labels are printed: Line.cfg line 3: the barcode is code128 or "
                         "datamatrix"));
    const RunRecord run = s.Retest(false);
    QCOMPARE(run.Verdict, std::string(verdict::kFailed));
    QVERIFY(!s.records->Local->Store().LabelOf(run.Id));
    QVERIFY(!s.b.Find<QPushButton>("ReprintButton")->isVisible());
#else
    QSKIP("no labels in this build");
#endif
  }

  // The Records window offers the newest runs; the one chosen is printed
  // again as the status line's Reprint prints it.
  void recordsWindowReprintsTheRunChosen() {
#ifdef STATION_LABELS
    LoopbackListener printer;
    LabelledStation s("printer = zpl\naddress = 127.0.0.1:" + std::to_string(printer.Port()) +
                      "\nprint = on request\n");
    QVERIFY(s.labels);
    const RunRecord passed = s.Retest(true);
    const RunRecord failed = s.Retest(false);
    // The board numbered by the passed run keeps its number on the tag.
    QCOMPARE(s.Status(), QString("Reject tag 000005: Reprint prints it"));
    QVERIFY(!printer.WaitFor(1, 200));  // on request: nothing printed by itself
    TRecordsForm form(s.line.RecordsPath);
    auto* reprint = form.findChild<QPushButton*>("ReprintLabelButton");
    QVERIFY(reprint && reprint->isHidden());
    form.SetLabelPrinter([&s](const RunRecord& run) { s.labels->Reprint(run); });
    QVERIFY(!reprint->isHidden());
    QStringList offered;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      if (!dialog) return;
      offered = dialog->comboBoxItems();
      dialog->setTextValue(TRecordsForm::RunChoiceText(passed));
      dialog->accept();
    });
    QTest::mouseClick(reprint, Qt::LeftButton);
    QCOMPARE(offered, QStringList({TRecordsForm::RunChoiceText(failed),
                                   TRecordsForm::RunChoiceText(passed)}));
    QVERIFY(printer.WaitFor(1, 10000));
    QVERIFY(printer.Received()[0].find("^FH^FD000005^FS") != std::string::npos);
    QTRY_VERIFY_WITH_TIMEOUT(s.Status().startsWith("Serial label 000005 printed"), 10000);
#else
    QSKIP("no labels in this build");
#endif
  }

  // Sign-in: asked at start; the badge scanner's text and Enter sign the
  // operator in; the name shows, goes into each record and onto the reject
  // tag; Sign out and the idle time ask again.
  void signedInOperatorIsOnTheRecordsAndTheTag() {
#ifdef STATION_LABELS
    LabelledStation s("printer = pdf\nfolder = labels\nsign in = on\nsign in idle minutes = 5\n");
    QVERIFY(s.labels);
    Station& station = s.b.windows->GetStation();
    auto signIn = s.labels->StartSignIn(&s.b.Main(), [&station] { return !EngineIdle(station); });
    QVERIFY(signIn);
    QCOMPARE(signIn->SignInIdleTimer->interval(), 5 * 60 * 1000);
    bool emptyEnterKept = false;
    const auto scan = [&](const QString& badge) {
      WhenModal([&, badge](QWidget* modal) {
        auto* dialog = dynamic_cast<SignInDialog*>(modal);
        if (!dialog) return;
        QTest::keyClick(dialog->BadgeEdit, Qt::Key_Return);  // nothing typed: still asked
        emptyEnterKept = dialog->isVisible();
        QTest::keyClicks(dialog->BadgeEdit, badge);
        QTest::keyClick(dialog->BadgeEdit, Qt::Key_Return);
      });
    };
    scan("  B-0042 ");
    signIn->Ask();
    QVERIFY(emptyEnterKept);
    QCOMPARE(s.b.Find<QLabel>("OperatorName")->text(), QString("Operator: B-0042"));
    QVERIFY(s.b.Find<QPushButton>("SignOutButton")->isVisible());
    RunRecord run = s.Retest(false);
    QCOMPARE(run.OperatorBadge, std::string("B-0042"));
    QTRY_VERIFY_WITH_TIMEOUT(s.Status().contains("printed"), 10000);
    const auto note = s.records->Local->Store().LabelOf(run.Id);
    QVERIFY(note);
    QVERIFY(PdfText(note->Printer.substr(4)).find("Operator B-0042") != std::string::npos);
    QVERIFY(signIn->SignInIdleTimer->isActive());  // counted from the run's end

    scan("Ana Lima");
    QTest::mouseClick(s.b.Find<QPushButton>("SignOutButton"), Qt::LeftButton);
    QCOMPARE(signIn->Name(), std::string("Ana Lima"));
    run = s.Retest(false);
    QCOMPARE(run.OperatorBadge, std::string("Ana Lima"));

    scan("C-7");
    QMetaObject::invokeMethod(signIn->SignInIdleTimer, "timeout", Qt::DirectConnection);
    QCOMPARE(s.b.Find<QLabel>("OperatorName")->text(), QString("Operator: C-7"));
    signIn.reset();
#else
    QSKIP("no labels in this build");
#endif
  }

  void withoutTheSettingsFileTheWindowIsAsItWas() {
#ifdef STATION_LABELS
    LabelledStation s("");
    QVERIFY(s.records);
    QVERIFY(!s.labels);
    QVERIFY(!s.b.Find<QLabel>("LabelStatus"));
    QVERIFY(!s.b.Find<QPushButton>("ReprintButton"));
    QVERIFY(!s.b.Find<QLabel>("OperatorName"));
#else
    QSKIP("no labels in this build");
#endif
  }
};

QTEST_MAIN(LabelsWindowTest)
#include "labels_window_test.moc"
