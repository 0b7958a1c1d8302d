/*
 * Sends a laid-out label down one of three routes and reports how it went in a PrintOutcome.
 * PrintLabelJob picks the route from the settings. The PDF and system printer routes draw with
 * PaintLabel on a page of the label's own size, while the ZPL route sends text over TCP.
 */
#include "label_print/label_printer.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>

#include "label_print/label_painter.h"
#include "labels/zpl_label.h"
#include "platform/raw_tcp.h"
#include "platform/utf8.h"

#ifdef STATION_SYSTEM_PRINTING
#include <QPrinter>
#include <QPrinterInfo>
#endif

namespace {

QString Qt8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Dots over dots per inch give inches, and the 1.0 keeps the fraction: 450 dots at 300 per inch
// are 1.5 inches, not 1. ExactMatch stops Qt from swapping in a standard size that is merely
// close.
QPageSize LabelPage(const LabelLayout& layout) {
  return QPageSize(
      QSizeF(layout.WidthDots * 1.0 / layout.Dpi, layout.HeightDots * 1.0 / layout.Dpi),
      QPageSize::Inch, QStringLiteral("Label"), QPageSize::ExactMatch);
}

}  // namespace

PrintOutcome WriteLabelPdf(const LabelJob& job, const std::string& path) {
  PrintOutcome outcome;
  outcome.Where = "pdf " + path;
  std::error_code ignored;
  // An error here is dropped because begin() below fails when the file cannot be opened, and that
  // is what gets reported.
  std::filesystem::create_directories(PathFromUtf8(path).parent_path(), ignored);
  QPdfWriter writer(Qt8(path));
  writer.setPageSize(LabelPage(job.Layout));
  // PaintLabel stretches the layout over the whole device, so any margin would shrink the label.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(job.Layout.Dpi);
  writer.setTitle(Qt8(std::string(LabelKindName(job.Content.Kind)) + " " + job.FileStem));
  QPainter painter;
  if (!painter.begin(&writer)) {
    outcome.Problem = "cannot write " + path;
    return outcome;
  }
  outcome.Problem = PaintLabel(painter, job.Layout);
  // end() comes first in the test so that it runs even after a painting problem, whose text is
  // then kept.
  if (!painter.end() && outcome.Problem.empty()) outcome.Problem = "cannot write " + path;
  outcome.Printed = outcome.Problem.empty();
  return outcome;
}

PrintOutcome SendLabelZpl(const LabelJob& job, const std::string& host, int port) {
  PrintOutcome outcome;
  outcome.Where = "zpl " + host + ":" + std::to_string(port);
  outcome.Problem = SendRawTcp(host, port, ZplFromLayout(job.Layout));
  outcome.Printed = outcome.Problem.empty();
  return outcome;
}

#ifdef STATION_SYSTEM_PRINTING
PrintOutcome PrintOnSystemPrinter(const LabelJob& job, const std::string& printerName) {
  PrintOutcome outcome;
  const QPrinterInfo info = printerName.empty() ? QPrinterInfo::defaultPrinter()
                                                : QPrinterInfo::printerInfo(Qt8(printerName));
  outcome.Where =
      "printer " + (printerName.empty() ? info.printerName().toStdString() : printerName);
  if (info.isNull()) {
    outcome.Problem = printerName.empty() ? "the system has no default printer"
                                          : "the system has no printer \"" + printerName + "\"";
    return outcome;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setPageSize(LabelPage(job.Layout));
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  printer.setDocName(Qt8(job.FileStem));
  QPainter painter;
  if (!painter.begin(&printer)) {
    outcome.Problem = outcome.Where + " refused the job";
    return outcome;
  }
  outcome.Problem = PaintLabel(painter, job.Layout);
  if (!painter.end() && outcome.Problem.empty())
    outcome.Problem = outcome.Where + " refused the job";
  outcome.Printed = outcome.Problem.empty();
  // The printer is looked up again because info was read before the job. Here Printed stays true
  // while Problem is filled, so only Printed tells whether the job was handed over.
  if (outcome.Printed && QPrinterInfo::printerInfo(info.printerName()).state() == QPrinter::Error)
    outcome.Problem = outcome.Where + " is stopped: the label waits in its queue";
  return outcome;
}
#else
PrintOutcome PrintOnSystemPrinter(const LabelJob&, const std::string& printerName) {
  return {false, "printer " + printerName, "this build has no printing through the system"};
}
#endif

PrintOutcome PrintLabelJob(const LabelJob& job, const LineSettings& settings,
                           const std::string& pdfFolder) {
  switch (settings.Printer) {
    case PrinterKind::Zpl:
      return SendLabelZpl(job, settings.Host, settings.Port);
    case PrinterKind::System:
      return PrintOnSystemPrinter(job, settings.PrinterName);
    case PrinterKind::Pdf:
      // A FileStem of "A1" becomes A1.pdf in the folder; a later job with the same stem replaces
      // that file.
      return WriteLabelPdf(
          job, Utf8FromPath(PathFromUtf8(pdfFolder) / PathFromUtf8(job.FileStem + ".pdf")));
    case PrinterKind::None:
      break;
  }
  return {false, "", "no printer is set for the line"};
}
