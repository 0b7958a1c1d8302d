// The line's views kept as the records change, so a view over a year of a
// line is a read of a few small tables, not of millions of runs and row
// times. Per day, variant, station, operator and simulated-or-not:
//   line_runs         the runs, first tests and how those ended;
//   line_board_times  how many passed runs took each time in ms;
//   line_row_times    how many times each row title took each time in ms
//                     in the runs that passed.
// Percentiles come out exact from the counts of each value. Triggers on
// runs and run_stages keep the tables in the transaction that saves the
// record (inside records_save on a server), so a re-sent or newer
// revision replaces its run's part instead of adding to it.
#pragma once

#include <string>
#include <vector>

// The key every table starts with, the columns the queries filter on.
constexpr const char* kLineSummaryKey = "day, part_number, station, operator_account, simulated";

// The statements creating the tables and their triggers, for the station's
// file (server false) or a line's server.
std::vector<std::string> LineSummarySchemaSql(bool server);

// The statements filling the empty tables from the records there are.
std::vector<std::string> LineSummaryFillSql(bool server);

// A run's time from the click to the verdict in ms, over the run named by
// prefix ("" or "NEW."); both stores read the stored UTC texts as moments.
std::string RunMsSql(bool server, const std::string& prefix = "");
