#include "records/record_export.h"

#include <cstdio>

#include "records/record_store.h"

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {
std::string OptionalNumber(const std::optional<int32_t>& n) {
  return n ? std::to_string(*n) : std::string();
}
std::string JsonNumber(const std::optional<int32_t>& n) {
  return n ? std::to_string(*n) : std::string("null");
}

void WriteCsvHeader(std::ostream& out) {
  out << "id,revision,station,program_version,started_at,ended_at,sequence,part_number,"
         "hardware_type,chip_serial,serial_found,serial_written,serial_no,software_version,"
         "application_id,self_test,frames_sent,frames_echoed,frames_in_error,verdict,"
         "failure_reason,failure_report,stages\r\n";
}

void WriteCsv(const RunRecord& r, std::ostream& out) {
  std::string stages;
  for (const auto& st : r.Stages)
    stages += (stages.empty() ? "" : ";") + st.Title + "=" + std::to_string(st.DurationMs);
  const std::string fields[] = {r.Id,
                                std::to_string(r.Revision),
                                r.Station,
                                r.ProgramVersion,
                                r.StartedAt,
                                r.EndedAt,
                                r.Sequence,
                                r.PartNumber,
                                r.HardwareType,
                                r.ChipSerial,
                                OptionalNumber(r.SerialFound),
                                OptionalNumber(r.SerialWritten),
                                OptionalNumber(r.SerialNo()),
                                r.SoftwareVersion,
                                std::to_string(r.ApplicationId),
                                std::to_string(r.SelfTest),
                                std::to_string(r.FramesSent),
                                std::to_string(r.FramesEchoed),
                                std::to_string(r.FramesInError),
                                r.Verdict,
                                r.FailureReason,
                                r.FailureReport,
                                stages};
  bool first = true;
  for (const auto& f : fields) {
    out << (first ? "" : ",") << CsvField(f);
    first = false;
  }
  out << "\r\n";
}

void WriteJson(const RunRecord& r, std::ostream& out) {
  out << "{\"id\":" << JsonString(r.Id) << ",\"revision\":" << r.Revision
      << ",\"station\":" << JsonString(r.Station)
      << ",\"program_version\":" << JsonString(r.ProgramVersion)
      << ",\"started_at\":" << JsonString(r.StartedAt) << ",\"ended_at\":" << JsonString(r.EndedAt)
      << ",\"sequence\":" << JsonString(r.Sequence)
      << ",\"part_number\":" << JsonString(r.PartNumber)
      << ",\"hardware_type\":" << JsonString(r.HardwareType)
      << ",\"chip_serial\":" << JsonString(r.ChipSerial)
      << ",\"serial_found\":" << JsonNumber(r.SerialFound)
      << ",\"serial_written\":" << JsonNumber(r.SerialWritten)
      << ",\"serial_no\":" << JsonNumber(r.SerialNo())
      << ",\"software_version\":" << JsonString(r.SoftwareVersion)
      << ",\"application_id\":" << r.ApplicationId << ",\"self_test\":" << r.SelfTest
      << ",\"frames_sent\":" << r.FramesSent << ",\"frames_echoed\":" << r.FramesEchoed
      << ",\"frames_in_error\":" << r.FramesInError << ",\"verdict\":" << JsonString(r.Verdict)
      << ",\"failure_reason\":" << JsonString(r.FailureReason)
      << ",\"failure_report\":" << JsonString(r.FailureReport) << ",\"stages\":[";
  for (size_t i = 0; i < r.Stages.size(); ++i) {
    out << (i ? "," : "") << "{\"title\":" << JsonString(r.Stages[i].Title)
        << ",\"duration_ms\":" << r.Stages[i].DurationMs << "}";
  }
  out << "],\"log\":[";
  for (size_t i = 0; i < r.Log.size(); ++i) out << (i ? "," : "") << JsonString(r.Log[i]);
  out << "]}";
}
}  // namespace

bool ExportRecords(SqlDb& db, const RecordFilter& filter, ExportFormat format, std::ostream& out,
                   std::string* error) {
  RecordStore store(db);
  bool first = true, ok = true;
  if (format == ExportFormat::Csv) WriteCsvHeader(out);
  if (format == ExportFormat::Json) out << "[";
  const bool listed = ForEachRunId(
      db, filter,
      [&](const std::string& id) {
        if (!ok) return;
        auto record = store.Load(id);
        if (!record) {
          *error = store.Error();
          ok = false;
          return;
        }
        if (format == ExportFormat::Csv) {
          WriteCsv(*record, out);
        } else {
          out << (first ? "\n" : ",\n");
          WriteJson(*record, out);
        }
        first = false;
      },
      error);
  if (format == ExportFormat::Json) out << (first ? "]\n" : "\n]\n");
  return listed && ok;
}
