// station-records label RUN_ID [--pdf FILE | --printer NAME | --zpl HOST[:PORT]]
// [--settings Line.cfg]: a run's serial label or reject tag printed again
// from its record, noted in a station's file as the station notes it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class RecordStore;

// args: "label", the run's id and the options. Exit status: 0 printed,
// 1 not printed (no such run, a run without a label, the printer), 2 the
// command was wrong. note: whether to note the outcome in the store.
int LabelCommand(RecordStore& store, bool note, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err);
