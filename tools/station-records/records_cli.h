// The commands of station-records over an open database, writing to out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "records/sql_db.h"

// arguments: the command and its own arguments (filters already taken).
// Exit status: 0 done, 1 the database failed, 2 the command was wrong.
struct RecordFilter;
int RunRecordsCommand(SqlDb& db, const RecordFilter& filter, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err);
