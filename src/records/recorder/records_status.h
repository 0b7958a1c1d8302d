// The records' state in one short line for the station's window, in an
// operator's words: empty while every record is saved and sent.
#pragma once

#include <cstddef>
#include <string>

#include "records/forwarder.h"

// Why the station's file did not take a record, in an operator's words,
// from the file's own message (SQLite's, last after the path).
std::string RecordFileProblem(const std::string& fileError);

// notInFile: records waiting in memory for the station's file, and why
// (the file's own message); server: the forwarder's state, or null when
// the station forwards to no server.
std::string RecordsStatusText(size_t notInFile, const std::string& fileError,
                              const RecordForwarder::Status* server);
