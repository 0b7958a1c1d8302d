/*
 * Reprints one run's label from its stored record. The arguments are parsed first, then the record
 * is loaded and turned into a label job, and that job goes to one of three outputs: a ZPL printer,
 * a system printer or a PDF. Whatever the outcome of the attempt, it is noted in the store if the
 * caller asked for that, and only then decides the exit status.
 */
#include "label_command.h"

#include <QGuiApplication>
#include <chrono>
#include <memory>

#include "label_print/label_printer.h"
#include "labels/label_job.h"
#include "labels/line_settings.h"
#include "platform/utf8.h"
#include "records/record_store.h"

namespace {

int Wrong(std::ostream& err) {
  err << "usage: station-records [--db PATH | --server] label RUN_ID\n"
         "         [--pdf FILE | --printer NAME | --zpl HOST[:PORT]] [--settings Line.cfg]\n"
         "  without a printer: a PDF named after the label in the current folder\n";
  return 2;
}

// Painting needs a Qt application; the tool shows no window, so no display.
std::unique_ptr<QGuiApplication> PaintingApplication() {
  // Must come before the application is constructed, which is when Qt picks its platform; a value
  // already set is kept.
  if (EnvironmentUtf8("QT_QPA_PLATFORM").empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps references to argc and argv, so they are static to outlive this
  // function.
  static int argc = 1;
  static char name[] = "station-records";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int LabelCommand(RecordStore& store, bool note, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err) {
  if (args.size() < 2) return Wrong(err);
  const std::string& id = args[1];
  LineSettings settings;
  std::string pdf, printer, zpl;
  for (size_t i = 2; i < args.size(); ++i) {
    // False for the last argument, so an option lacking its value falls through to the usage
    // message.
    const bool value = i + 1 < args.size();
    if (args[i] == "--pdf" && value) {
      pdf = args[++i];
    } else if (args[i] == "--printer" && value) {
      printer = args[++i];
    } else if (args[i] == "--zpl" && value) {
      zpl = args[++i];
    } else if (args[i] == "--settings" && value) {
      // The sizes and the barcode of the line (its file, wherever it is).
      const std::string path = args[++i];
      LineSettingsRead read = ReadLineSettingsFile(path);
      if (!read.Settings) {
        err << "station-records: " << (read.Error.empty() ? "cannot read " + path : read.Error)
            << "\n";
        return 1;
      }
      settings = *read.Settings;
    } else {
      return Wrong(err);
    }
  }
  // Each named destination counts as 1, so two or more are refused; an empty value counts as not
  // given.
  if (!pdf.empty() + !printer.empty() + !zpl.empty() > 1) return Wrong(err);
  const auto record = store.Load(id);
  if (!record) {
    err << "station-records: "
        << (store.Error().empty() ? "no run " + id + " in the records" : store.Error()) << "\n";
    return 1;
  }
  const auto job = LabelJobFor(*record, settings);
  if (!job) {
    err << "station-records: run " << id << " (" << record->Verdict << ") has no label\n";
    return 1;
  }
  // Held until the function returns, because the output calls below need it alive.
  const auto app = PaintingApplication();
  PrintOutcome outcome;
  if (!zpl.empty()) {
    // "host:6101" gives host and port 6101; without a colon, substr takes the whole text and 9100
    // stands.
    const size_t colon = zpl.rfind(':');
    int port = 9100;
    if (colon != std::string::npos) port = std::atoi(zpl.c_str() + colon + 1);
    // Text that is no number reads as 0 and ends here, before anything is sent or noted.
    if (port <= 0 || port > 65535) return Wrong(err);
    outcome = SendLabelZpl(*job, zpl.substr(0, colon), port);
  } else if (!printer.empty()) {
    outcome = PrintOnSystemPrinter(*job, printer);
  } else {
    outcome = WriteLabelPdf(*job, pdf.empty() ? job->FileStem + ".pdf" : pdf);
  }
  if (note) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const LabelNote noted{outcome.Printed ? label_status::kPrinted : label_status::kNotPrinted,
                          outcome.Where, FormatUtc(now), outcome.Problem};
    // A failed note is reported but leaves the exit status to the print outcome.
    if (!store.NoteLabel(id, noted)) err << "station-records: " << store.Error() << "\n";
  }
  if (!outcome.Printed) {
    err << "station-records: " << LabelKindName(job->Content.Kind)
        << " not printed: " << outcome.Problem << "\n";
    return 1;
  }
  out << LabelKindName(job->Content.Kind) << " printed (" << outcome.Where << ")";
  if (!outcome.Problem.empty()) out << ", but " << outcome.Problem;
  out << "\n";
  return 0;
}
