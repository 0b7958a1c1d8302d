// Labels printed through real parts and read back by independent readers:
// a PDF and a CUPS queue of the test's own cupsd (pdftoppm, ZXingReader,
// pdftotext), ZPL captured on a loopback port and drawn by zpl-renderer-js.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "label_print/label_print_queue.h"
#include "label_print/label_printer.h"
#include "labels/cups_server.h"
#include "labels/label_checks.h"
#include "labels/label_job.h"
#include "labels/label_runs.h"
#include "labels/zpl_label.h"
#include "support/loopback_listener.h"
#include "support/temp_dir.h"

namespace {

// Borrowed from main, which sets it before the tests run and keeps the server alive until they are
// done. The tests share this one scheduler, so their queues need different names.
CupsServer* cups = nullptr;

// Unescaped, ^XZ would end a ZPL label, ^XA would start another and ~JA is a printer command. _5E
// is how a ZPL hex escape spells ^, so it must come out as these three characters. The Cyrillic
// and Chinese words need fonts and encodings beyond ASCII.
const char* const kHostileReason =
    "Meter not found ^XZ^XA~JA _5E Плата неисправна 电路板故障 and a great deal more text";

RunRecord HostileRun() { return LabelRun(verdict::kFailed, kHostileReason); }

// Both kinds get the same size, so a case has its size whichever label the record leads to. The
// result is dereferenced unchecked: the record must be one that gets a label, not an abandoned run
// or a passed one without a number.
LabelJob JobFor(const RunRecord& record, LabelSize size, Symbology code = Symbology::Code128) {
  LineSettings settings;
  settings.SerialSize = settings.RejectSize = size;
  settings.Barcode = code;
  return *LabelJobFor(record, settings);
}

// The serial label's number and the reject tag's run id, decoded; the
// part number and (on the tag) the reason, found as text.
void ExpectReadable(const std::string& pdf, const LabelJob& job) {
  // The picture is written beside the PDF, so the PDF's folder must be writable.
  const auto codes = DecodedCodes(PdfPicture(pdf));
  // The text as one line: a reason wraps on a small tag.
  std::string text = PdfText(pdf);
  for (char& c : text)
    if (c == '\n') c = ' ';
  EXPECT_NE(text.find("DN-2010-12V"), std::string::npos) << text;
  if (job.Content.Kind == LabelKind::SerialLabel) {
    // Compares the whole list: a second code or a misread one fails as well as a missing one.
    EXPECT_EQ(codes, std::vector<std::string>{"004711"});
    EXPECT_NE(text.find("004711"), std::string::npos) << text;
  } else {
    // On a tag the code holds the run id, not the serial number.
    EXPECT_EQ(codes, std::vector<std::string>{job.Content.RunId});
    EXPECT_NE(text.find("Meter not found"), std::string::npos) << text;
    EXPECT_NE(text.find("Плата неисправна"), std::string::npos) << text;
  }
}

struct PdfCase {
  LabelSize Size;
  Symbology Code;
  // Picks the record, a failed run with the hostile reason or a passed one. Code has no effect on
  // a tag, whose code is a QR code.
  bool Reject;
};

class PdfLabelTest : public ::testing::TestWithParam<PdfCase> {};

TEST_P(PdfLabelTest, PdfFileReadsBack) {
  TempDir dir;
  const RunRecord record = GetParam().Reject ? HostileRun() : LabelRun(verdict::kPassed);
  const LabelJob job = JobFor(record, GetParam().Size, GetParam().Code);
  // The path lies in a subfolder that this test does not make itself.
  const std::string pdf = dir.File("labels/" + job.FileStem + ".pdf");
  const PrintOutcome outcome = WriteLabelPdf(job, pdf);
  ASSERT_TRUE(outcome.Printed) << outcome.Problem;
  EXPECT_EQ(outcome.Where, "pdf " + pdf);
  ExpectReadable(pdf, job);
}

INSTANTIATE_TEST_SUITE_P(Labels, PdfLabelTest,
                         ::testing::Values(PdfCase{{2000, 1000, 203}, Symbology::Code128, false},
                                           PdfCase{{2000, 1000, 300}, Symbology::DataMatrix, false},
                                           PdfCase{{4000, 2000, 203}, Symbology::DataMatrix, false},
                                           PdfCase{{4000, 2000, 300}, Symbology::Code128, false},
                                           PdfCase{{2000, 1000, 203}, Symbology::Code128, true},
                                           PdfCase{{4000, 2000, 300}, Symbology::Code128, true}));

TEST(PdfLabelTest, UnwritableFolderIsToldNotThrown) {
  TempDir dir;
  // A plain file stands where the path needs a folder. This fails for root too, whom permission
  // bits would not stop.
  dir.Write("file", "x");
  const PrintOutcome outcome =
      WriteLabelPdf(JobFor(LabelRun(verdict::kPassed), {2000, 1000, 203}), dir.File("file/x.pdf"));
  EXPECT_FALSE(outcome.Printed);
  EXPECT_NE(outcome.Problem.find("cannot write"), std::string::npos) << outcome.Problem;
}

TEST(CupsLabelTest, SystemPrinterPrintsThroughCups) {
  ASSERT_TRUE(cups->Error().empty()) << cups->Error();
  for (const bool reject : {false, true}) {
    // A queue for each kind gives each label its own output file, so the second round cannot read
    // the first one's PDF.
    const std::string queue = reject ? "tags" : "labels";
    const std::string out = cups->AddQueue(queue);
    ASSERT_TRUE(cups->Error().empty()) << cups->Error();
    const LabelJob job =
        JobFor(reject ? HostileRun() : LabelRun(verdict::kPassed), {4000, 2000, 300});
    const PrintOutcome outcome = PrintOnSystemPrinter(job, queue);
    ASSERT_TRUE(outcome.Printed) << outcome.Problem;
    EXPECT_EQ(outcome.Problem, "");
    EXPECT_EQ(outcome.Where, "printer " + queue);
    // Printed tells of the hand-over to CUPS; the scheduler's filters write the file later, so it
    // has to be complete before it is read back.
    ASSERT_FALSE(WaitForOutput(out, 20000).empty()) << "no output from queue " << queue;
    ExpectReadable(out, job);
  }
}

TEST(CupsLabelTest, DisabledQueueAndUnknownPrinterAreTold) {
  ASSERT_TRUE(cups->Error().empty()) << cups->Error();
  cups->AddQueue("stopped");
  ASSERT_TRUE(cups->Error().empty()) << cups->Error();
  // The queue must exist before it can be disabled, so this follows AddQueue and its error check.
  ASSERT_TRUE(cups->SetEnabled("stopped", false)) << cups->Error();
  const LabelJob job = JobFor(LabelRun(verdict::kPassed), {2000, 1000, 203});
  PrintOutcome outcome = PrintOnSystemPrinter(job, "stopped");
  // For a stopped queue the test holds to the message alone and does not look at Printed; the
  // unknown printer below must fail outright.
  EXPECT_NE(outcome.Problem.find("printer stopped is stopped"), std::string::npos)
      << outcome.Problem;
  outcome = PrintOnSystemPrinter(job, "nowhere");
  EXPECT_FALSE(outcome.Printed);
  EXPECT_EQ(outcome.Problem, "the system has no printer \"nowhere\"");
}

// The captured ZPL drawn by zpl-renderer-js; empty when it is not installed.
std::string RenderedZpl(const TempDir& dir, const std::string& zpl, const LabelLayout& layout) {
  const char* script = std::getenv("STATION_ZPL_RENDERER");
  // Loads the module in a trial run, so a machine without it yields an empty path rather than a
  // failed drawing.
  if (!script || CommandOutput("node -e \"require('zpl-renderer-js')\" 2>&1").find("Error") !=
                     std::string::npos)
    return {};
  const std::string file = dir.Write("label.zpl", zpl);
  const std::string png = dir.File("label.png");
  // The renderer counts whole dots per millimetre, as label printers do.
  const int dpmm = (layout.Dpi * 10 + 127) / 254;
  // The size goes over in millimetres at that rounded density: 812 dots / 8 = 101.5 mm, not the
  // 101.6 mm of 4 inches, so the picture has as many dots as the layout. The factor 1.0 keeps the
  // fraction.
  const std::string said = CommandOutput(
      "node " + Quoted(script) + " " + Quoted(file) + " " + Quoted(png) + " " +
      std::to_string(layout.WidthDots * 1.0 / dpmm) + " " +
      std::to_string(layout.HeightDots * 1.0 / dpmm) + " " + std::to_string(dpmm) + " 2>&1");
  // The script is expected to be silent, so anything it or the shell prints shows up here; the
  // path is returned all the same.
  EXPECT_EQ(said, "");
  return png;
}

TEST(ZplLabelPrintTest, LoopbackPrinterGetsLabelTheRendererReads) {
  for (const bool reject : {false, true}) {
    // A fresh listener for each round makes the first thing received this round's label.
    LoopbackListener printer;
    const LabelJob job =
        JobFor(reject ? HostileRun() : LabelRun(verdict::kPassed), {4000, 2000, 203});
    const PrintOutcome outcome = SendLabelZpl(job, "127.0.0.1", printer.Port());
    ASSERT_TRUE(outcome.Printed) << outcome.Problem;
    // The sender can be done before the listener has read the bytes, so wait before looking at
    // them.
    ASSERT_TRUE(printer.WaitFor(1, 5000));
    const std::string zpl = printer.Received().at(0);
    EXPECT_EQ(zpl, ZplFromLayout(job.Layout));
    // Each text must sit whole between ^FD and ^FS in its escaped form, so the reason's own ^XZ
    // cannot end the label early.
    for (const LabelText& text : job.Layout.Texts)
      EXPECT_NE(zpl.find("^FD" + ZplFieldData(text.Text) + "^FS"), std::string::npos) << text.Text;
    TempDir dir;
    const std::string png = RenderedZpl(dir, zpl, job.Layout);
    if (png.empty()) GTEST_SKIP() << "zpl-renderer-js is not installed (no npm): not drawn";
    EXPECT_EQ(DecodedCodes(png),
              std::vector<std::string>{reject ? job.Content.RunId : std::string("004711")});
  }
}

TEST(ZplLabelPrintTest, PrinterFaultsAreToldWithinTheirTimeouts) {
  const LabelJob job = JobFor(HostileRun(), {4000, 2000, 300});
  const auto start = std::chrono::steady_clock::now();
  // Nothing listens on this port, so the connection is refused rather than left waiting; the two
  // seconds below hold the call to that.
  PrintOutcome outcome = SendLabelZpl(job, "127.0.0.1", UnusedLoopbackPort());
  EXPECT_FALSE(outcome.Printed);
  EXPECT_NE(outcome.Problem.find("cannot connect to 127.0.0.1:"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The queue hands each label over without the caller waiting, and tells
// what came of it.
TEST(LabelPrintQueueTest, JobsRunOffTheCallersThreadAndAreTold) {
  LoopbackListener printer;
  LineSettings settings;
  settings.Printer = PrinterKind::Zpl;
  settings.Host = "127.0.0.1";
  settings.Port = printer.Port();
  // Guards told, which the queue's callback fills away from the test's thread. Both are declared
  // before the queue, so they outlive it.
  std::mutex mutex;
  std::vector<LabelPrinted> told;
  // A fixed time in milliseconds since 1970, which the callback must report as
  // 2027-01-05T08:00:00.000Z.
  int64_t clock = 1799136000000;
  {
    // The inner block destroys the queue, and the callback with it, before told is read below
    // without the lock.
    LabelPrintQueue queue(
        settings, "",
        [&](const LabelPrinted& printed) {
          std::lock_guard lock(mutex);
          told.push_back(printed);
        },
        [&] { return clock; });
    EXPECT_TRUE(queue.Submit(LabelRun(verdict::kPassed)));
    EXPECT_TRUE(queue.Submit(HostileRun()));
    // An abandoned run gets no label, so nothing is queued and two results are expected, not
    // three.
    EXPECT_FALSE(queue.Submit(LabelRun(verdict::kAbandoned)));
    ASSERT_TRUE(printer.WaitFor(2, 5000));
    // The printer has both labels before the queue has necessarily told of the second, so this
    // gives it up to 500 x 10 ms to finish.
    for (int i = 0; i < 500 && queue.Pending() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(queue.Pending(), 0u);
  }
  ASSERT_EQ(told.size(), 2u);
  // Results arrive in the order the runs were submitted.
  EXPECT_EQ(told[0].Kind, LabelKind::SerialLabel);
  EXPECT_EQ(told[1].Kind, LabelKind::RejectTag);
  EXPECT_TRUE(told[1].Outcome.Printed);
  EXPECT_EQ(told[1].Outcome.Where, "zpl 127.0.0.1:" + std::to_string(printer.Port()));
  EXPECT_EQ(told[1].At, "2027-01-05T08:00:00.000Z");
}

}  // namespace

#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"

namespace {

// station-records label: a run's label printed again from a station's file.
TEST(StationRecordsLabelTest, ReprintsFromTheFileAndNotesIt) {
  TempDir dir;
  const std::string path = dir.File("records.sqlite3");
  const RunRecord passed = LabelRun(verdict::kPassed);
  RunRecord failed = HostileRun();
  // LabelRun gives its records one and the same Id; the failed run needs its own to be looked up
  // apart from the passed one.
  failed.Id = "0b5e7d1c-2a3f-4c6d-8e9f-1a2b3c4d5e6f";
  {
    // The block closes the database before the tool, a separate process, opens the same file.
    std::string error;
    auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
    ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
    RecordStore store(*db);
    ASSERT_TRUE(store.Save(passed) && store.Save(failed)) << store.Error();
  }
  const std::string tool = Quoted(STATION_RECORDS_TOOL) + " --db " + Quoted(path) + " label ";
  int rc = -1;
  const std::string pdf = dir.File("again.pdf");
  // Standard error is dropped because the output is compared whole below.
  std::string said =
      CommandOutput(tool + passed.Id + " --pdf " + Quoted(pdf) + " 2>/dev/null", &rc);
  EXPECT_EQ(rc, 0) << said;
  EXPECT_EQ(said, "serial label printed (pdf " + pdf + ")\n");
  EXPECT_EQ(DecodedCodes(PdfPicture(pdf)), std::vector<std::string>{"004711"});

  LoopbackListener printer;
  said = CommandOutput(
      tool + failed.Id + " --zpl 127.0.0.1:" + std::to_string(printer.Port()) + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << said;
  ASSERT_TRUE(printer.WaitFor(1, 5000));
  // In a ZPL QR field the letters before the comma are switches, error correction M and automatic
  // input; the run id follows as the data.
  EXPECT_NE(printer.Received()[0].find("^FH^FDMA," + failed.Id + "^FS"), std::string::npos);

  // Kept in a variable because the record checked at the end must name this same port.
  const int closed = UnusedLoopbackPort();
  said =
      CommandOutput(tool + failed.Id + " --zpl 127.0.0.1:" + std::to_string(closed) + " 2>&1", &rc);
  // Exit code 1 stands for a print that failed or a run that is not found, 2 for a command line
  // that asks for two outputs at once.
  EXPECT_EQ(rc, 1);
  EXPECT_NE(said.find("reject tag not printed: cannot connect to 127.0.0.1:"), std::string::npos)
      << said;
  said = CommandOutput(tool + "no-such-run 2>&1", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(said, "station-records: no run no-such-run in the records\n");
  said = CommandOutput(tool + passed.Id + " --pdf a.pdf --zpl b 2>&1", &rc);
  EXPECT_EQ(rc, 2);

  std::string error;
  // Opened again, read-only, to see what the tool itself noted in the file.
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  ASSERT_TRUE(db) << error;
  RecordStore store(*db);
  const auto first = store.LabelOf(passed.Id);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Status, "printed");
  EXPECT_EQ(first->Printer, "pdf " + pdf);
  const auto last = store.LabelOf(failed.Id);
  ASSERT_TRUE(last);
  // This run was printed first and then failed on the closed port; the later attempt is the one
  // LabelOf returns.
  EXPECT_EQ(last->Status, "not printed");
  EXPECT_EQ(last->Printer, "zpl 127.0.0.1:" + std::to_string(closed));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // One scheduler for the whole program, before Qt looks for printers.
  auto server = std::make_unique<CupsServer>();
  // Set even when cupsd did not start; the CUPS tests report that through Error(), and the others
  // still run.
  cups = server.get();
  // Must come before QGuiApplication is made. The 1 replaces an inherited CUPS_SERVER, so no test
  // label reaches a real printer; the 0 below keeps a platform already chosen.
  setenv("CUPS_SERVER", server->Socket().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Declared after server and so destroyed before it: the scheduler outlives Qt's use of it.
  QGuiApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  return result;
}
