/*
 * A constant table ties each record field's name and uses to a pair of plain function pointers,
 * one reading it from a RunRecord and one setting it from a column's text. The templates take a
 * pointer to member as their argument, so each table row gets its own accessor without capturing
 * anything. Callers pick rows by use with RecordFields, call Get, and turn the value into text
 * with FieldText. Going the other way, Set takes the column's text, or nothing for NULL.
 */
#include "records/record_fields.h"

#include <array>
#include <cstdlib>

#include "records/record_text.h"

namespace {
using Cell = std::optional<std::string>;

template <auto Member>
FieldValue Text(const RunRecord& r) {
  return r.*Member;
}
// A NULL column becomes an empty string, so reading the field afterwards gives an empty text and
// not the "none" value.
template <auto Member>
void SetText(RunRecord& r, const Cell& cell) {
  r.*Member = cell.value_or("");
}

template <auto Member>
FieldValue Number(const RunRecord& r) {
  return static_cast<int64_t>(r.*Member);
}
// A NULL column becomes 0 here, which later reads as a known zero. A member where "not known" must
// survive needs OptionalField instead.
template <auto Member>
void SetNumber(RunRecord& r, const Cell& cell) {
  r.*Member = cell ? static_cast<int32_t>(std::atoll(cell->c_str())) : 0;
}

// An empty optional gives the variant's first alternative, monostate, which FieldText turns into
// nothing.
FieldValue Optional(const std::optional<int32_t>& n) {
  return n ? FieldValue(static_cast<int64_t>(*n)) : FieldValue();
}
template <auto Member>
FieldValue OptionalNumber(const RunRecord& r) {
  return Optional(r.*Member);
}
template <auto Member>
void SetOptionalNumber(RunRecord& r, const Cell& cell) {
  if (cell)
    r.*Member = static_cast<int32_t>(std::atoll(cell->c_str()));
  else
    r.*Member = std::nullopt;
}

FieldValue SerialNo(const RunRecord& r) { return Optional(r.SerialNo()); }
// The label is computed from the record and capped to kLabelTextBytes, so the table has no setter
// for it.
FieldValue Label(const RunRecord& r) { return CappedUtf8(r.FailureLabel(), kLabelTextBytes); }
// The CSV export's one-cell form of the stages: "title=ms;title=ms".
FieldValue StageList(const RunRecord& r) {
  // Stages "flash" of 1200 ms and "test" of 300 ms give "flash=1200;test=300"; a record without
  // stages gives an empty text.
  std::string stages;
  for (const auto& st : r.Stages)
    stages += (stages.empty() ? "" : ";") + st.Title + "=" + std::to_string(st.DurationMs);
  return stages;
}

template <auto Member>
constexpr RecordField TextField(const char* name) {
  return {name, field_use::kAll, Text<Member>, SetText<Member>};
}
template <auto Member>
constexpr RecordField NumberField(const char* name) {
  return {name, field_use::kAll, Number<Member>, SetNumber<Member>};
}
template <auto Member>
constexpr RecordField OptionalField(const char* name) {
  return {name, field_use::kAll, OptionalNumber<Member>, SetOptionalNumber<Member>};
}

// The fields the first records had come first; later ones were added at
// the end. The table keeps the failure label where the CSV export puts the
// stages.
constexpr std::array<RecordField, 31> kFields = {{
    TextField<&RunRecord::Id>("id"),
    NumberField<&RunRecord::Revision>("revision"),
    TextField<&RunRecord::Station>("station"),
    TextField<&RunRecord::ProgramVersion>("program_version"),
    TextField<&RunRecord::StartedAt>("started_at"),
    TextField<&RunRecord::EndedAt>("ended_at"),
    TextField<&RunRecord::Sequence>("sequence"),
    TextField<&RunRecord::PartNumber>("part_number"),
    TextField<&RunRecord::HardwareType>("hardware_type"),
    TextField<&RunRecord::ChipSerial>("chip_serial"),
    OptionalField<&RunRecord::SerialFound>("serial_found"),
    OptionalField<&RunRecord::SerialWritten>("serial_written"),
    {"serial_no", field_use::kAll, SerialNo, nullptr},
    TextField<&RunRecord::SoftwareVersion>("software_version"),
    NumberField<&RunRecord::ApplicationId>("application_id"),
    NumberField<&RunRecord::SelfTest>("self_test"),
    NumberField<&RunRecord::FramesSent>("frames_sent"),
    NumberField<&RunRecord::FramesEchoed>("frames_echoed"),
    NumberField<&RunRecord::FramesInError>("frames_in_error"),
    TextField<&RunRecord::Verdict>("verdict"),
    TextField<&RunRecord::FailureReason>("failure_reason"),
    TextField<&RunRecord::FailureReport>("failure_report"),
    {"failure_label", field_use::kTable, Label, nullptr},
    {"stages", field_use::kCsv, StageList, nullptr},
    TextField<&RunRecord::OperatorAccount>("operator_account"),
    TextField<&RunRecord::OperatorBadge>("operator_badge"),
    TextField<&RunRecord::ConfigFile>("config_file"),
    TextField<&RunRecord::ConfigDigest>("config_digest"),
    TextField<&RunRecord::BoardBackend>("board_backend"),
    TextField<&RunRecord::PartNumberEnd>("part_number_end"),
    OptionalField<&RunRecord::SelfTestCode>("self_test_code"),
}};
}  // namespace

// A field matches when it shares at least one bit with use, so kTable | kCsv would list both the
// label and the stages. The pointers lead into the constant table and stay valid for the whole
// run.
std::vector<const RecordField*> RecordFields(unsigned use) {
  std::vector<const RecordField*> fields;
  for (const RecordField& field : kFields)
    if (field.Use & use) fields.push_back(&field);
  return fields;
}

// An empty text stays a present, empty string, distinct from the nothing returned for a missing
// number.
std::optional<std::string> FieldText(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  return std::nullopt;
}
