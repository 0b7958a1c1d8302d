// Prints one label on the printer the line's settings name: ZPL over raw
// TCP, a printer the system knows (Qt Print Support), or a PDF file. Runs
// on any thread but the window's (it may take seconds: the printer's
// connect and write time-outs bound it).
#pragma once

#include <string>

#include "labels/label_job.h"
#include "labels/line_settings.h"

struct PrintOutcome {
  bool Printed = false;
  std::string Where;    // "zpl 10.0.0.7:9100", "printer Office", "pdf /srv/line1/labels/..."
  std::string Problem;  // for the operator when not printed (or printed with a caution)
};

// pdfFolder: the settings' folder, already resolved against the data folder.
PrintOutcome PrintLabelJob(const LabelJob& job, const LineSettings& settings,
                           const std::string& pdfFolder);

// The label as a PDF file at path (a page of the label's size).
PrintOutcome WriteLabelPdf(const LabelJob& job, const std::string& path);
// The label on the system's printer of that name (empty: its default).
PrintOutcome PrintOnSystemPrinter(const LabelJob& job, const std::string& printerName);
// The label as ZPL to host:port.
PrintOutcome SendLabelZpl(const LabelJob& job, const std::string& host, int port);
