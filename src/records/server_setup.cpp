/*
 * Asks a PostgreSQL server which accounts may save records and which of its privileges and
 * functions are set up too openly, then words the answer for an administrator. ReadServerSetup
 * runs three queries in turn and fills a ServerSetup; the first that fails ends it with an error.
 * ServerModeText works from that struct alone and touches no database. Nothing here changes the
 * server: the SQL and commands in Unsafe are text to be run by hand.
 */
#include "records/server_setup.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {
// The records' schema (where runs is) and the search path its functions
// should have: pg_catalog, the schema, the caller's temporary objects last.
constexpr const char* kSchemaOf =
    "(SELECT s.nspname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace"
    " WHERE c.oid = 'runs'::regclass)";

// NULL reads as empty text. string_agg gives NULL when shared_logins has no rows, and that leaves
// SharedLogins empty, the per-station mode.
std::string TextOf(const std::optional<std::string>& text) { return text.value_or(""); }
}  // namespace

// The setup is emptied first, but a later failure leaves what earlier queries filled in, so use it
// only when this returns true.
bool ReadServerSetup(SqlDb& db, ServerSetup* setup, std::string* error) {
  *setup = {};
  const std::string schema = kSchemaOf;
  std::vector<SqlRow> rows;
  if (!db.Query("SELECT (SELECT COUNT(*) FROM station_accounts),"
                " (SELECT string_agg(account, ',' ORDER BY account) FROM shared_logins)",
                {}, &rows) ||
      rows.empty()) {
    *error = "cannot read the server's accounts: " + db.Error();
    return false;
  }
  setup->StationAccounts = std::atoll(TextOf(rows[0][0]).c_str());
  const std::string shared = TextOf(rows[0][1]);
  // Splits at commas: "a,b" gives a at 0 and b at 2, then pos is 4, past the size of 3, and the
  // loop ends. The min turns a comma not found into the end of the text.
  for (size_t pos = 0; !shared.empty() && pos <= shared.size();) {
    const size_t end = std::min(shared.find(',', pos), shared.size());
    setup->SharedLogins.push_back(shared.substr(pos, end - pos));
    pos = end + 1;
  }
  // Query appends to rows, so without this rows[0] would still be the row of the query before.
  rows.clear();
  // Every role is a member of PUBLIC: what PUBLIC may do, every login may.
  if (!db.Query("SELECT has_database_privilege('public', current_database(), 'TEMPORARY'),"
                " has_schema_privilege('public', " +
                    schema + ", 'CREATE'), quote_ident(current_database()), quote_ident(" + schema +
                    ")",
                {}, &rows) ||
      rows.empty()) {
    *error = "cannot read the server's privileges: " + db.Error();
    return false;
  }
  // PostgreSQL writes a true boolean as "t". Columns 2 and 3 are already quoted by quote_ident, so
  // they can go straight into the REVOKE text.
  if (TextOf(rows[0][0]) == "t") {
    setup->Unsafe.push_back(
        "every login may create temporary tables: REVOKE TEMPORARY ON DATABASE " +
        TextOf(rows[0][2]) + " FROM PUBLIC;");
  }
  if (TextOf(rows[0][1]) == "t") {
    setup->Unsafe.push_back(
        "every login may create objects beside the records: REVOKE CREATE ON "
        "SCHEMA " +
        TextOf(rows[0][3]) + " FROM PUBLIC;");
  }
  // Functions run with their owner's rights, and trigger functions (run by
  // whoever writes, the owner inside records_save), with any other path.
  rows.clear();
  // A function with no settings has a NULL proconfig, and the comparison is then NULL; COALESCE
  // makes it false so that the function is listed. The match is on the exact text, so the same
  // schemas in another order are listed too. No rows is a good answer here, unlike in the queries
  // above.
  if (!db.Query("SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                " WHERE n.nspname = " +
                    schema +
                    " AND (p.prosecdef OR p.prorettype = 'trigger'::regtype) AND NOT COALESCE("
                    "'search_path=pg_catalog, ' || quote_ident(n.nspname) || ', pg_temp'"
                    " = ANY (p.proconfig), false) ORDER BY 1",
                {}, &rows)) {
    *error = "cannot read the server's functions: " + db.Error();
    return false;
  }
  for (const auto& row : rows) {
    setup->Unsafe.push_back("function " + TextOf(row[0]) +
                            " looks names up in the caller's temporary objects first:"
                            " station-records migrate --server");
  }
  return true;
}

// One shared login is enough to choose the shared-login wording; the station accounts are counted
// in both.
std::string ServerModeText(const ServerSetup& setup) {
  const std::string accounts = std::to_string(setup.StationAccounts) + " station account(s)";
  if (setup.SharedLogins.empty()) {
    return "per-station accounts: " + accounts +
           " in station_accounts, each saving records of its own station only; no other"
           " login saves";
  }
  std::string logins;
  for (const auto& login : setup.SharedLogins) logins += (logins.empty() ? "" : ", ") + login;
  return "shared login: " + logins +
         " trusted with every station's records (the server cannot tell those stations apart),"
         " and " +
         accounts;
}
