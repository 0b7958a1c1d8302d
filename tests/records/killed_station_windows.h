// A station killed the moment its Passed notice would show, on Windows: a
// process of its own (this test program again) that ends itself as the
// task manager would end it, with no chance to tidy up.
#pragma once

#include <string>

// Runs the station on the records file at path in a child process; true
// when the child was ended at the Passed notice.
bool RunStationKilledAtPassed(const std::string& path);
