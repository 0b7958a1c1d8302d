/*
 * Turns a saved run record into the wording of its label. LabelFor picks the kind from the
 * verdict, collects the reason lines for a reject tag, then fills in the other fields or gives up
 * with nullopt. Part number, station, operator and reason lines pass through PrintableText on the
 * way.
 */
#include "labels/label_content.h"

#include <cstdio>

#include "platform/utf8.h"
#include "records/run_record.h"

std::string PrintableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = Utf8CharLength(text, pos);
    if (length == 0) {
      // Skipping a single byte lets the scan pick up again at the next good character: A, 0xFF, B
      // becomes "A?B".
      out += '?';
      ++pos;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (length == 1 && (c < 0x20 || c == 0x7f)) {
      out += ' ';
    } else {
      out.append(text, pos, length);
    }
    pos += length;
  }
  return out;
}

namespace {

std::vector<std::string> ReportLines(const RunRecord& record) {
  const std::string& report =
      record.FailureReport.empty() ? record.FailureReason : record.FailureReport;
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= report.size()) {
    size_t end = report.find('\n', pos);
    if (end == std::string::npos) end = report.size();
    // Cleaning comes before trimming, so a carriage return or tab at the end has already become a
    // space and goes with the rest.
    std::string line = PrintableText(report.substr(pos, end - pos));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
    pos = end + 1;
  }
  // A failed record without usable text still gets one reason line.
  if (lines.empty()) lines.push_back(record.FailureLabel());
  return lines;
}

}  // namespace

std::optional<LabelContent> LabelFor(const RunRecord& record) {
  LabelContent label;
  if (record.Verdict == verdict::kPassed) {
    label.Kind = LabelKind::SerialLabel;
  } else if (record.Verdict == verdict::kFailed) {
    label.Kind = LabelKind::RejectTag;
    label.Reason = ReportLines(record);
  } else {
    return std::nullopt;
  }
  if (const auto serial = record.SerialNo()) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", *serial);  // as the station shows serial numbers
    label.Serial = text;
  }
  if (label.Kind == LabelKind::SerialLabel && label.Serial.empty()) return std::nullopt;
  label.PartNumber = PrintableText(record.PartNumber);
  const std::string& at = record.EndedAt.empty() ? record.StartedAt : record.EndedAt;
  // From "2027-01-05T08:12:34" the date is the first ten characters and the time is "08:12".
  // substr throws when its start lies past the end, hence the length test before the time.
  label.Date = at.substr(0, 10);
  if (at.size() >= 16) label.Time = at.substr(11, 5);
  label.Station = PrintableText(record.Station);
  label.Operator =
      PrintableText(record.OperatorBadge.empty() ? record.OperatorAccount : record.OperatorBadge);
  label.RunId = record.Id;
  return label;
}
