// The account logged in at the station, in UTF-8; an operator's badge is
// not asked for.
#pragma once

#include <string>

// "" when the system names none.
std::string OsAccountName();
