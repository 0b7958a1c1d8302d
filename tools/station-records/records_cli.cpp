/*
 * Runs one of four commands, summary, pareto, history or export, over a database that is already
 * open. RunRecordsCommand matches the command together with its exact argument count and hands
 * over. The first three read all their rows before writing a line to out, so a failed query leaves
 * only a message on err, while export passes out on to ExportRecords. The small helpers turn
 * values into text that keeps the columns in place.
 */
#include "records_cli.h"

#include <cstdio>
#include <cstdlib>

#include "records/record_export.h"
#include "records/record_queries.h"

namespace {
// Puts a text of several lines on one: "No reply\r\nfrom board\r\n" becomes "No reply from board".
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r') continue;
    shown += c == '\n' ? ' ' : c;
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string Percent(double value) {
  // A negative value stands for a percentage that does not exist.
  if (value < 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", value);
  return text;
}

// Text as long as the column or longer still gets one space, so neighbouring cells never run
// together.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

int SummaryCommand(SqlDb& db, const RecordFilter& filter, std::ostream& out, std::ostream& err) {
  std::vector<SummaryRow> rows;
  std::string error;
  if (!Summary(db, filter, &rows, &error)) {
    err << "station-records: " << error << "\n";
    return 1;
  }
  out << Padded("day", 12) << Padded("part number", 16) << Padded("runs", 8) << Padded("passed", 8)
      << Padded("failed", 8) << Padded("first", 8) << Padded("1st pass", 9) << "first-pass yield\n";
  for (const auto& r : rows) {
    out << Padded(r.Day, 12) << Padded(r.PartNumber, 16) << Padded(std::to_string(r.Runs), 8)
        << Padded(std::to_string(r.Passed), 8) << Padded(std::to_string(r.Failed), 8)
        << Padded(std::to_string(r.FirstTests), 8) << Padded(std::to_string(r.FirstPasses), 9)
        << Percent(r.FirstPassYield()) << "\n";
  }
  return 0;
}

int ParetoCommand(SqlDb& db, const RecordFilter& filter, std::ostream& out, std::ostream& err) {
  std::vector<ParetoRow> rows;
  std::string error;
  if (!Pareto(db, filter, &rows, &error)) {
    err << "station-records: " << error << "\n";
    return 1;
  }
  int64_t total = 0;
  // The total has to be known before the first share is written. Counts of 6, 3 and 1 give shares
  // of 60.0%, 30.0% and 10.0%, and 60.0%, 90.0% and 100.0% in the cumulative column. Without rows
  // the loop below does not run, so nothing is divided by an empty total.
  for (const auto& r : rows) total += r.Count;
  int64_t running = 0;
  out << Padded("count", 8) << Padded("share", 8) << Padded("cumul.", 8) << "failure reason\n";
  for (const auto& r : rows) {
    running += r.Count;
    out << Padded(std::to_string(r.Count), 8) << Padded(Percent(100.0 * r.Count / total), 8)
        << Padded(Percent(100.0 * running / total), 8) << Shown(r.Reason) << "\n";
  }
  return 0;
}

// The filter is not passed in, so the part and day options do not narrow a board's history.
int HistoryCommand(SqlDb& db, const std::string& serialText, std::ostream& out, std::ostream& err) {
  char* end = nullptr;
  const long serial = std::strtol(serialText.c_str(), &end, 10);
  // A character left over after the digits, as in 12x, rejects the text; the upper bound makes the
  // cast to int32_t below exact.
  if (serialText.empty() || *end != '\0' || serial <= 0 || serial > 2147483647L) {
    err << "station-records: \"" << serialText << "\" is not a serial number\n";
    return 2;
  }
  std::vector<RunRecord> runs;
  std::string error;
  if (!History(db, static_cast<int32_t>(serial), &runs, &error)) {
    err << "station-records: " << error << "\n";
    return 1;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%06ld", serial);
  if (runs.empty()) out << "no runs of board " << number << "\n";
  for (const auto& r : runs) {
    out << r.StartedAt << "  " << r.Station << "  " << r.Sequence << "  " << r.PartNumber << "  "
        << r.Verdict;
    if (!r.FailureLabel().empty()) out << ": " << Shown(r.FailureLabel());
    out << "\n";
    for (const auto& st : r.Stages)
      out << "    " << Padded(st.Title, 32) << st.DurationMs << " ms\n";
  }
  return 0;
}
}  // namespace

int RunRecordsCommand(SqlDb& db, const RecordFilter& filter, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "station-records: no command\n";
    return 2;
  }
  const std::string& command = args[0];
  if (command == "summary" && args.size() == 1) return SummaryCommand(db, filter, out, err);
  if (command == "pareto" && args.size() == 1) return ParetoCommand(db, filter, out, err);
  if (command == "history" && args.size() == 2) return HistoryCommand(db, args[1], out, err);
  if (command == "export" && args.size() == 3 && args[1] == "--format" &&
      (args[2] == "csv" || args[2] == "json")) {
    std::string error;
    const ExportFormat format = args[2] == "csv" ? ExportFormat::Csv : ExportFormat::Json;
    if (!ExportRecords(db, filter, format, out, &error)) {
      err << "station-records: " << error << "\n";
      return 1;
    }
    return 0;
  }
  err << "station-records: cannot use \"" << command << "\" like this\n";
  return 2;
}
