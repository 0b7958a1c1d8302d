// Records as files other programs read: CSV with one line per run, or JSON
// with each run's stages and log.
#pragma once

#include <ostream>
#include <string>

#include "records/record_queries.h"
#include "records/sql_db.h"

enum class ExportFormat { Csv, Json };

bool ExportRecords(SqlDb& db, const RecordFilter& filter, ExportFormat format, std::ostream& out,
                   std::string* error);

// A CSV field, quoted when it must be (comma, quote, line break); a text
// a spreadsheet would run as a formula (leading = + - @ tab CR) gets a
// leading single quote.
std::string CsvField(const std::string& text);
// A JSON string literal.
std::string JsonString(const std::string& text);
