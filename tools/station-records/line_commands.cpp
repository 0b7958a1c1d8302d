/*
 * Turns one line view into text in two steps: a builder runs its query and fills a Table of
 * ready-made strings, then Print writes that Table as aligned columns, CSV or JSON. RunLineCommand
 * drives this: it checks the arguments, makes the session read-only, checks the schema and only
 * then picks the builder. Nothing reaches out until the whole view has been read, so a failed
 * query leaves only a message on err. The builders share one convention: a negative figure becomes
 * an empty cell, and Print decides how that looks.
 */
#include "line_commands.h"

#include <algorithm>
#include <cstdio>

#include "records/record_export.h"
#include "records/record_schema.h"

namespace {
enum class Format { Table, Csv, Json };

// A view as named columns of cells; an empty cell is a figure that does not
// exist (no runs to take it from): "-" in a table, empty in CSV, null in JSON.
struct Column {
  const char* Name;
  // Right-aligns the column in a table and leaves its cells unquoted in JSON, so they must be
  // valid JSON numbers or empty.
  bool Number;
};
// Each row needs one cell per column, in the same order: Print uses one index for both.
struct Table {
  std::vector<Column> Columns;
  std::vector<std::vector<std::string>> Rows;
};

// A negative value means there is no figure: Fixed(66.667, 1) gives "66.7", Fixed(-1, 1) an empty
// cell.
std::string Fixed(double value, int decimals) {
  if (value < 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Whole(int64_t value) { return value < 0 ? "" : std::to_string(value); }

void Print(const Table& t, Format format, std::ostream& out) {
  if (format == Format::Json) {
    out << "[";
    for (size_t r = 0; r < t.Rows.size(); ++r) {
      out << (r ? ",\n {" : "\n {");
      for (size_t c = 0; c < t.Columns.size(); ++c) {
        const std::string& cell = t.Rows[r][c];
        // Only number columns turn an empty cell into null; in a text column, such as out in
        // pchart, it stays an empty string.
        out << (c ? ", " : "") << JsonString(t.Columns[c].Name) << ": "
            << (cell.empty() && t.Columns[c].Number ? "null"
                : t.Columns[c].Number               ? cell
                                                    : JsonString(cell));
      }
      out << "}";
    }
    out << (t.Rows.empty() ? "]\n" : "\n]\n");
    return;
  }
  if (format == Format::Csv) {
    for (size_t c = 0; c < t.Columns.size(); ++c) out << (c ? "," : "") << t.Columns[c].Name;
    out << "\r\n";
    for (const auto& row : t.Rows) {
      for (size_t c = 0; c < row.size(); ++c) out << (c ? "," : "") << CsvField(row[c]);
      out << "\r\n";
    }
    return;
  }
  // Each width starts at the heading's length, so even a column of empty cells has room for its
  // "-".
  std::vector<size_t> width;
  for (const auto& col : t.Columns) width.push_back(std::string(col.Name).size());
  for (const auto& row : t.Rows)
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  // Numbers are padded on the left, text on the right: 42 under boards gets four spaces before it.
  // The comparison keeps the unsigned subtraction from wrapping, and blanks at the end of a line
  // are cut.
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::string cell = cells[c].empty() ? "-" : cells[c];
      const std::string pad(width[c] > cell.size() ? width[c] - cell.size() : 0, ' ');
      text += (c ? "  " : "") + (t.Columns[c].Number ? pad + cell : cell + pad);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << "\n";
  };
  std::vector<std::string> names;
  for (const auto& col : t.Columns) names.push_back(col.Name);
  line(names);
  for (const auto& row : t.Rows) line(row);
}

bool YieldTable(SqlDb& db, const LineFilter& filter, Table* t, std::string* error) {
  std::vector<LineYieldRow> rows;
  if (!LineYield(db, filter, &rows, error)) return false;
  // The order here must match the cells pushed below. All three percentages are taken of Boards,
  // and RunsPerBoard[3] fills more_runs.
  t->Columns = {{"day", false},    {"part_number", false}, {"boards", true},
                {"runs", true},    {"first_pass_%", true}, {"second_pass_%", true},
                {"final_%", true}, {"1_run", true},        {"2_runs", true},
                {"3_runs", true},  {"more_runs", true}};
  for (const auto& r : rows) {
    t->Rows.push_back(
        {r.Day, r.PartNumber, Whole(r.Boards), Whole(r.Runs),
         Fixed(PercentOf(r.FirstPass, r.Boards), 1), Fixed(PercentOf(r.SecondPass, r.Boards), 1),
         Fixed(PercentOf(r.FinalPass, r.Boards), 1), Whole(r.RunsPerBoard[0]),
         Whole(r.RunsPerBoard[1]), Whole(r.RunsPerBoard[2]), Whole(r.RunsPerBoard[3])});
  }
  return true;
}

bool PChartTable(SqlDb& db, const LineFilter& filter, Table* t, std::string* error) {
  std::vector<PChart> charts;
  if (!LinePCharts(db, filter, &charts, error)) return false;
  t->Columns = {{"part_number", false}, {"day", false},    {"tested", true}, {"failed", true},
                {"fraction", true},     {"centre", true},  {"lower", true},  {"upper", true},
                {"sigma_z", true},      {"limits", false}, {"out", false}};
  for (const auto& c : charts) {
    // One row per part and day; the centre, SigmaZ and the kind of limits belong to the chart and
    // so repeat on each of its days.
    for (const auto& d : c.Days) {
      t->Rows.push_back({c.PartNumber, d.Day, Whole(d.Tested), Whole(d.Failed),
                         Fixed(d.Fraction, 4), Fixed(c.Centre, 4), Fixed(d.Lower, 4),
                         Fixed(d.Upper, 4), Fixed(c.SigmaZ, 3), c.Laney ? "laney" : "binomial",
                         d.Out ? "OUT" : ""});
    }
  }
  return true;
}

bool GroupTable(SqlDb& db, const LineFilter& filter, LineGroup group, Table* t,
                std::string* error) {
  std::vector<LineGroupRow> rows;
  if (!LineSideBySide(db, filter, group, &rows, error)) return false;
  // Both groupings share these columns; only the first heading changes. The first-pass percentage
  // is taken of FirstTests, not of Runs.
  t->Columns = {{group == LineGroup::Station ? "station" : "operator", false},
                {"runs", true},
                {"first_tests", true},
                {"first_pass_%", true},
                {"median_ms", true},
                {"p95_ms", true}};
  for (const auto& r : rows) {
    t->Rows.push_back({r.Name, Whole(r.Runs), Whole(r.FirstTests),
                       Fixed(PercentOf(r.FirstPasses, r.FirstTests), 1), Whole(r.MedianMs),
                       Whole(r.P95Ms)});
  }
  return true;
}

bool RowsTable(SqlDb& db, const LineFilter& filter, Table* t, std::string* error) {
  std::vector<LineRowTime> rows;
  if (!LineRowTimes(db, filter, &rows, error)) return false;
  t->Columns = {{"part_number", false},
                {"row", false},
                {"times", true},
                {"median_ms", true},
                {"p95_ms", true}};
  for (const auto& r : rows)
    t->Rows.push_back({r.PartNumber, r.Title, Whole(r.Count), Whole(r.MedianMs), Whole(r.P95Ms)});
  return true;
}
}  // namespace

// main uses this too, to route a command here and to allow --station and --operator. A new view
// needs its name here and its own branch in RunLineCommand.
bool IsLineCommand(const std::string& name) {
  return name == "yield" || name == "pchart" || name == "stations" || name == "operators" ||
         name == "rows";
}

int RunLineCommand(SqlDb& db, const LineFilter& filter, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err) {
  Format format = Format::Table;
  if (args.size() == 3 && args[1] == "--format" &&
      (args[2] == "table" || args[2] == "csv" || args[2] == "json")) {
    format = args[2] == "csv" ? Format::Csv : args[2] == "json" ? Format::Json : Format::Table;
  } else if (args.size() != 1 || !IsLineCommand(args[0])) {
    err << "station-records: cannot use \"" << (args.empty() ? "" : args[0]) << "\" like this\n";
    return 2;
  }
  Table table;
  std::string error;
  // The session is made read-only before the schema check and the view's query run, and || stops
  // at the first failure, whose message is the one printed.
  if (!ReadOnlySession(db, &error) || !CheckReadableSchema(db, &error)) {
    err << "station-records: " << error << "\n";
    return 1;
  }
  const std::string& name = args[0];
  // rows has no test of its own: it is the name left when the others do not match, so a new view's
  // branch must stand before it.
  const bool ok = name == "yield"      ? YieldTable(db, filter, &table, &error)
                  : name == "pchart"   ? PChartTable(db, filter, &table, &error)
                  : name == "stations" ? GroupTable(db, filter, LineGroup::Station, &table, &error)
                  : name == "operators"
                      ? GroupTable(db, filter, LineGroup::Operator, &table, &error)
                      : RowsTable(db, filter, &table, &error);
  if (!ok) {
    err << "station-records: " << error << "\n";
    return 1;
  }
  Print(table, format, out);
  return 0;
}
