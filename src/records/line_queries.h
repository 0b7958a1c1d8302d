// What the records tell a line, the same over the station's file and the
// line's server: yield on first, second and last pass with the runs each
// board needed, a p-chart of first tests per variant, stations and
// operators side by side, and the time each row of the sequence takes.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "records/line_statistics.h"
#include "records/record_queries.h"
#include "records/sql_db.h"

// Which runs a line view covers: the record filter (variant, days) and the
// station and operator; empty fields do not restrict. Runs on a simulated
// board are left out unless asked for.
struct LineFilter : RecordFilter {
  std::string Station;
  std::string Operator;  // the operator's account
};

// The boards first tested on one day, of one variant. A board is its serial
// number (a run without one is a board of its own); it counts on the day of
// its first test, and only when that first test is among the runs covered.
// Its runs are its runs covered that reached a verdict.
struct LineYieldRow {
  std::string Day;
  std::string PartNumber;
  int64_t Boards = 0;
  int64_t Runs = 0;
  int64_t FirstPass = 0;                  // passed their first run
  int64_t SecondPass = 0;                 // passed by their second run
  int64_t FinalPass = 0;                  // their last run passed
  std::array<int64_t, 4> RunsPerBoard{};  // boards with 1, 2, 3, more runs
};

// Stations or operators side by side. Times are of the runs that passed,
// from the click to the verdict, so a failure cutting a run short does not
// pull them down; -1 when there is none.
struct LineGroupRow {
  std::string Name;
  int64_t Runs = 0;
  int64_t FirstTests = 0;
  int64_t FirstPasses = 0;
  int64_t MedianMs = -1;
  int64_t P95Ms = -1;
};

// One row title of one variant: the time it was current in the runs that
// passed (each time the row appears in a run counts).
struct LineRowTime {
  std::string PartNumber;
  std::string Title;
  int64_t Count = 0;
  int64_t MedianMs = -1;
  int64_t P95Ms = -1;
};

// Percent of part in whole, -1 for an empty whole.
double PercentOf(int64_t part, int64_t whole);

bool LineYield(SqlDb& db, const LineFilter& filter, std::vector<LineYieldRow>* rows,
               std::string* error);
// One chart per variant (days in order) of the fail fraction of first tests.
bool LinePCharts(SqlDb& db, const LineFilter& filter, std::vector<PChart>* charts,
                 std::string* error);
enum class LineGroup { Station, Operator };
bool LineSideBySide(SqlDb& db, const LineFilter& filter, LineGroup group,
                    std::vector<LineGroupRow>* rows, std::string* error);
// The slowest rows (by median, then 95th percentile) first.
bool LineRowTimes(SqlDb& db, const LineFilter& filter, std::vector<LineRowTime>* rows,
                  std::string* error);

// A line's view only reads: on a server the session is made read-only, so
// nothing it runs can write (the station's file is opened read-only).
bool ReadOnlySession(SqlDb& db, std::string* error);

// What there is to choose from, over every record: the variants, stations
// and operators' accounts (an empty account left out), each in order.
struct LineChoices {
  std::set<std::string> Variants;
  std::set<std::string> Stations;
  std::set<std::string> Operators;
};
bool ReadLineChoices(SqlDb& db, LineChoices* choices, std::string* error);

// Every view of the window at once, from one connection, and the choices.
struct LineViews {
  LineChoices Choices;
  std::vector<LineYieldRow> Yield;
  std::vector<PChart> Charts;
  std::vector<LineGroupRow> Stations;
  std::vector<LineGroupRow> Operators;
  std::vector<LineRowTime> Rows;
};
bool ReadLineViews(SqlDb& db, const LineFilter& filter, LineViews* views, std::string* error);
