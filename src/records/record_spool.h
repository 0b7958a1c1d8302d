// Records the station could not save in its file before it closed (a full
// disk, a file size limit, another program holding the file): kept in a
// small file of their own, one record a line as JSON, its fields named as
// the runs table names them, and taken into the file at the next start.
// Saving a record again is harmless (a record is kept once, by its id), so
// a spool read twice adds nothing.
#pragma once

#include <string>
#include <vector>

#include "records/run_record.h"

// The records as the spool file holds them.
std::string SpoolText(const std::vector<RunRecord>& records);

// Writes the records to path whole or not at all (a new file renamed over
// the old one once it is on the disk). False with *error when it could not.
bool WriteSpool(const std::string& path, const std::vector<RunRecord>& records, std::string* error);

// The records of the spool file at path; none when there is no such file.
// False with *error when the file is there but cannot be read whole.
bool ReadSpool(const std::string& path, std::vector<RunRecord>* records, std::string* error);

// Where the records waiting for a record file go, in the order tried: beside
// the file, else in the user's state folder (a name of its own for each
// record file). The second is missing when there is no state folder.
std::vector<std::string> SpoolPaths(const std::string& recordsPath);
