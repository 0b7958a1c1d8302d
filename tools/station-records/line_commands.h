// The line's views of station-records: yield, pchart, stations, operators
// and rows, as a table, CSV or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "records/line_queries.h"

bool IsLineCommand(const std::string& name);
// args: the command and its own arguments ([--format table|csv|json]).
// Exit status: 0 done, 1 the database failed, 2 the command was wrong.
int RunLineCommand(SqlDb& db, const LineFilter& filter, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err);
