// The records' tables, versioned: each database remembers the migrations
// it has had, and opening it applies the ones it lacks, in order, in one
// exclusive transaction (several stations may open it at once).
#pragma once

#include "records/sql_db.h"

// The newest schema version this program knows.
int RecordSchemaVersion();

// Brings db up to target (the newest unless a test asks for an older one).
// False when a migration failed (the database is left as it was) or the
// database is newer than this program.
bool MigrateRecords(SqlDb& db, std::string* error, int target = RecordSchemaVersion());

// A line's server is migrated by its administrator (station-records
// migrate --server), never by a station, whose role may not change it:
// false with *error saying so when the server lacks this program's schema.
bool CheckServerSchema(SqlDb& db, std::string* error);

// Whether db (a station's file or the line's server) has every table this
// program reads; false with *error saying how to bring it up to date. An
// older file read as it is, without its station, lacks the line summary.
bool CheckReadableSchema(SqlDb& db, std::string* error);
