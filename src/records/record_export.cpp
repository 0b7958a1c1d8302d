#include "records/record_export.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "records/record_store.h"

namespace {
// Bytes that are not UTF-8 (a record written before its text was checked)
// become U+FFFD rather than an invalid file.
std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

namespace {
bool IsInteger(const std::string& text) {
  const size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
  return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}
}  // namespace

std::string CsvField(const std::string& field) {
  // A spreadsheet runs a cell that begins with = + - @ (or a tab or CR
  // before one) as a formula: such a text gets a leading ' and shows as
  // text. A plain number (-1) is left alone.
  const bool formula = !field.empty() &&
                       std::string("=+-@\t\r").find(field[0]) != std::string::npos &&
                       !IsInteger(field);
  std::string text = formula ? "'" + field : field;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonString(const std::string& text) { return JsonText(nlohmann::ordered_json(text)); }

namespace {
std::string OptionalNumber(const std::optional<int32_t>& n) {
  return n ? std::to_string(*n) : std::string();
}

void WriteCsvHeader(std::ostream& out) {
  out << "id,revision,station,program_version,started_at,ended_at,sequence,part_number,"
         "hardware_type,chip_serial,serial_found,serial_written,serial_no,software_version,"
         "application_id,self_test,frames_sent,frames_echoed,frames_in_error,verdict,"
         "failure_reason,failure_report,stages,operator_account,operator_badge,config_file,"
         "config_digest,board_backend,part_number_end,self_test_code\r\n";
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
                                stages,
                                r.OperatorAccount,
                                r.OperatorBadge,
                                r.ConfigFile,
                                r.ConfigDigest,
                                r.BoardBackend,
                                r.PartNumberEnd,
                                OptionalNumber(r.SelfTestCode)};
  bool first = true;
  for (const auto& f : fields) {
    out << (first ? "" : ",") << CsvField(f);
    first = false;
  }
  out << "\r\n";
}

nlohmann::ordered_json OptionalJson(const std::optional<int32_t>& n) {
  return n ? nlohmann::ordered_json(*n) : nlohmann::ordered_json(nullptr);
}

void WriteJson(const RunRecord& r, std::ostream& out) {
  nlohmann::ordered_json stages = nlohmann::ordered_json::array();
  for (const auto& st : r.Stages)
    stages.push_back({{"title", st.Title}, {"duration_ms", st.DurationMs}});
  // ordered_json keeps the fields in the record's own order.
  nlohmann::ordered_json run = {{"id", r.Id},
                                {"revision", r.Revision},
                                {"station", r.Station},
                                {"program_version", r.ProgramVersion},
                                {"started_at", r.StartedAt},
                                {"ended_at", r.EndedAt},
                                {"sequence", r.Sequence},
                                {"part_number", r.PartNumber},
                                {"hardware_type", r.HardwareType},
                                {"chip_serial", r.ChipSerial},
                                {"serial_found", OptionalJson(r.SerialFound)},
                                {"serial_written", OptionalJson(r.SerialWritten)},
                                {"serial_no", OptionalJson(r.SerialNo())},
                                {"software_version", r.SoftwareVersion},
                                {"application_id", r.ApplicationId},
                                {"self_test", r.SelfTest},
                                {"frames_sent", r.FramesSent},
                                {"frames_echoed", r.FramesEchoed},
                                {"frames_in_error", r.FramesInError},
                                {"verdict", r.Verdict},
                                {"failure_reason", r.FailureReason},
                                {"failure_report", r.FailureReport},
                                {"operator_account", r.OperatorAccount},
                                {"operator_badge", r.OperatorBadge},
                                {"config_file", r.ConfigFile},
                                {"config_digest", r.ConfigDigest},
                                {"board_backend", r.BoardBackend},
                                {"part_number_end", r.PartNumberEnd},
                                {"self_test_code", OptionalJson(r.SelfTestCode)},
                                {"stages", stages},
                                {"log", r.Log}};
  out << JsonText(run);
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
