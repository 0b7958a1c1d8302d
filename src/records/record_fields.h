// The record's own fields, listed once: their names and order in the runs
// table, in the CSV export and in the JSON export, and how each is read
// from a record and back from a row. A field added to the record is added
// here and reaches the table and both exports together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/run_record.h"

// A field's value: a text, a number, or none (a number not known, stored
// as NULL, empty in CSV and null in JSON).
using FieldValue = std::variant<std::monostate, int64_t, std::string>;

namespace field_use {
constexpr unsigned kTable = 1;  // a column of the runs table
constexpr unsigned kCsv = 2;    // a column of the CSV export
constexpr unsigned kJson = 4;   // a member of the JSON export
constexpr unsigned kAll = kTable | kCsv | kJson;
}  // namespace field_use

struct RecordField {
  const char* Name;
  unsigned Use;  // field_use bits
  FieldValue (*Get)(const RunRecord&);
  // Sets the field from its column; nullptr for a field that follows from
  // others (serial_no, failure_label) or is not a column.
  void (*Set)(RunRecord&, const std::optional<std::string>&);
};

// The fields of one use (a field_use bit), in the order it lists them.
std::vector<const RecordField*> RecordFields(unsigned use);

// The value as text: a number in decimal, none as nothing.
std::optional<std::string> FieldText(const FieldValue& value);
