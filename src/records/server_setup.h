// Whom a line's server takes records from, and what of its set-up would let
// a login reach past its rights, as station-records tells its administrator
// (migrate --server, mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/sql_db.h"

struct ServerSetup {
  // Logins trusted with every station's records (shared_logins): the
  // shared-login mode. None: per-station accounts.
  std::vector<std::string> SharedLogins;
  // Rows of station_accounts: an account and a station it writes for.
  int64_t StationAccounts = 0;
  // What is unsafe, each in words with the SQL that mends it.
  std::vector<std::string> Unsafe;
};

// False with *error when the server cannot tell (an older schema, or a
// login without the documented rights).
bool ReadServerSetup(SqlDb& db, ServerSetup* setup, std::string* error);

// The mode in one line: "per-station accounts: ..." or "shared login: ...".
std::string ServerModeText(const ServerSetup& setup);
