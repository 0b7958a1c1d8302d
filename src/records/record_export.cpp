#include "records/record_export.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "records/record_fields.h"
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
void WriteCsvHeader(std::ostream& out) {
  bool first = true;
  for (const RecordField* field : RecordFields(field_use::kCsv)) {
    out << (first ? "" : ",") << field->Name;
    first = false;
  }
  out << "\r\n";
}

void WriteCsv(const RunRecord& r, std::ostream& out) {
  bool first = true;
  for (const RecordField* field : RecordFields(field_use::kCsv)) {
    out << (first ? "" : ",") << CsvField(FieldText(field->Get(r)).value_or(""));
    first = false;
  }
  out << "\r\n";
}

nlohmann::ordered_json JsonValue(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  return nullptr;
}

void WriteJson(const RunRecord& r, std::ostream& out) {
  // ordered_json keeps the fields in the record's own order.
  nlohmann::ordered_json run = nlohmann::ordered_json::object();
  for (const RecordField* field : RecordFields(field_use::kJson))
    run[field->Name] = JsonValue(field->Get(r));
  nlohmann::ordered_json stages = nlohmann::ordered_json::array();
  for (const auto& st : r.Stages)
    stages.push_back({{"title", st.Title}, {"duration_ms", st.DurationMs}});
  run["stages"] = stages;
  run["log"] = r.Log;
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
