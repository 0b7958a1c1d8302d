/*
 * Builds the print job for a run. LabelJobFor gets the wording from LabelFor, lays it out at the
 * size for its kind and joins time stamp, kind, serial number and run id into a file name. Without
 * wording there is no job.
 */
#include "labels/label_job.h"

#include "records/run_record.h"

namespace {

std::string FileSafe(const std::string& text) {
  std::string out;
  for (const char c : text)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
  return out;
}

}  // namespace

const char* LabelKindName(LabelKind kind) {
  return kind == LabelKind::SerialLabel ? "serial label" : "reject tag";
}

std::optional<LabelJob> LabelJobFor(const RunRecord& record, const LineSettings& settings) {
  auto content = LabelFor(record);
  if (!content) return std::nullopt;
  LabelJob job;
  const bool serial = content->Kind == LabelKind::SerialLabel;
  job.Layout =
      LayOutLabel(*content, serial ? settings.SerialSize : settings.RejectSize, settings.Barcode);
  const std::string& at = record.EndedAt.empty() ? record.StartedAt : record.EndedAt;
  std::string stamp =
      FileSafe(at.substr(0, 10)) + "-" + FileSafe(at.size() >= 19 ? at.substr(11, 8) : "");
  job.FileStem = stamp + (serial ? "-serial" : "-reject");
  if (!content->Serial.empty()) job.FileStem += "-" + FileSafe(content->Serial);
  // Stripping comes before cutting, so separators in the id do not use up the eight characters.
  job.FileStem += "-" + FileSafe(record.Id).substr(0, 8);
  // Moved last, because the layout and the file name above still read the content.
  job.Content = std::move(*content);
  return job;
}
