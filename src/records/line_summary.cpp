/*
 * Builds the SQL text that keeps three count tables in step with runs and run_stages; nothing is
 * executed here. A change to a run is counted by subtracting what its old row added and adding
 * what the new row does, through upserts that sum into the row of the same key. RunPart and
 * StagePart write those statements once, and LocalTriggers and ServerTriggers wrap them in the
 * trigger syntax of SQLite and PostgreSQL. The fill statements compute the same counts in one go
 * from existing records, so a change to one way of counting must be made in the other too.
 */
#include "records/line_summary.h"

namespace {
// Whether a run was on the simulated board, as 1 or 0.
std::string SimulatedSql(const std::string& prefix) {
  return "CASE WHEN " + prefix + "board_backend = 'simulated' THEN 1 ELSE 0 END";
}

// The key's values of the run named by prefix.
std::string KeyOf(const std::string& r) {
  return r + "day, " + r + "part_number, " + r + "station, " + r + "operator_account, " +
         SimulatedSql(r);
}

// The key columns equal to those of the run named by prefix.
std::string SameKey(const std::string& r) {
  return "day = " + r + "day AND part_number = " + r + "part_number AND station = " + r +
         "station AND operator_account = " + r +
         "operator_account AND simulated = " + SimulatedSql(r);
}

// The key argument adds a table's own key columns and starts with a comma, or is empty for
// line_runs. For line_board_times the result ends in "runs = line_board_times.runs +
// excluded.runs"; the table name is needed because a bare column would be ambiguous with excluded
// in PostgreSQL.
std::string Upsert(const std::string& table, const std::string& key,
                   const std::vector<std::string>& counts) {
  std::string set;
  for (const auto& c : counts) {
    if (!set.empty()) set += ", ";
    set.append(c)
        .append(" = ")
        .append(table)
        .append(".")
        .append(c)
        .append(" + excluded.")
        .append(c);
  }
  return " ON CONFLICT (" + std::string(kLineSummaryKey) + key + ") DO UPDATE SET " + set;
}

// What one run (r: "NEW." or "OLD.") adds to the tables, times sign (1 or
// -1), with its row times read from run_stages. Counts that reach 0 go.
std::vector<std::string> RunPart(bool server, const std::string& r, const std::string& sign) {
  const bool less = sign != "1";
  // Each INSERT from a SELECT has a WHERE, which SQLite needs to read ON CONFLICT as the upsert
  // and not as a join condition. The last statement counts the stage rows present at that moment:
  // none for a run saved before its stages, all of them when a verdict changes to passed.
  std::vector<std::string> sql = {
      "INSERT INTO line_runs VALUES (" + KeyOf(r) + ", " + sign + ", " + sign + " * " + r +
          "first_test, CASE WHEN " + r + "first_test = 1 AND " + r + "verdict = 'passed' THEN " +
          sign + " ELSE 0 END, CASE WHEN " + r + "first_test = 1 AND " + r +
          "verdict = 'failed' THEN " + sign + " ELSE 0 END)" +
          Upsert("line_runs", "", {"runs", "first_tests", "first_passes", "first_fails"}),
      "INSERT INTO line_board_times SELECT " + KeyOf(r) + ", " + RunMsSql(server, r) + ", " + sign +
          " WHERE " + r + "verdict = 'passed'" + Upsert("line_board_times", ", board_ms", {"runs"}),
      "INSERT INTO line_row_times SELECT " + KeyOf(r) + ", title, duration_ms, " + sign +
          " * COUNT(*) FROM run_stages WHERE run_id = " + r + "id AND " + r +
          "verdict = 'passed' GROUP BY title, duration_ms" +
          Upsert("line_row_times", ", title, duration_ms", {"times"}),
  };
  // Only a subtraction can bring a count to 0. Rows left at 0 in line_runs would still offer their
  // station or variant in ReadLineChoices.
  if (less) {
    sql.push_back("DELETE FROM line_runs WHERE " + SameKey(r) + " AND runs = 0");
    sql.push_back("DELETE FROM line_board_times WHERE " + SameKey(r) + " AND runs = 0");
    sql.push_back("DELETE FROM line_row_times WHERE " + SameKey(r) + " AND times = 0");
  }
  return sql;
}

// What one row of a run (s: "NEW." or "OLD.") adds, when its run passed.
std::vector<std::string> StagePart(const std::string& s, const std::string& sign) {
  // The key comes from the stage's run, which must therefore be there already. If it is absent or
  // did not pass, the SELECT gives no row and nothing is counted; RunPart adds the stages should
  // the run pass later.
  std::vector<std::string> sql = {"INSERT INTO line_row_times SELECT " + KeyOf("") + ", " + s +
                                  "title, " + s + "duration_ms, " + sign +
                                  " FROM runs WHERE id = " + s + "run_id AND verdict = 'passed'" +
                                  Upsert("line_row_times", ", title, duration_ms", {"times"})};
  // The verdict need not be checked again, since only a row whose count reached 0 is removed.
  if (sign != "1") {
    sql.push_back("DELETE FROM line_row_times WHERE (" + std::string(kLineSummaryKey) +
                  ") = (SELECT " + KeyOf("") + " FROM runs WHERE id = " + s +
                  "run_id) AND title = " + s + "title AND duration_ms = " + s +
                  "duration_ms AND times = 0");
  }
  return sql;
}

// Trigger bodies need a semicolon after each statement, the last one included.
std::string Joined(const std::vector<std::string>& statements) {
  std::string body;
  for (const auto& s : statements) body += "  " + s + ";\n";
  return body;
}

// The columns whose change moves a run within the tables (the forwarder's
// bookkeeping does not).
constexpr const char* kCountedColumns =
    "day, part_number, station, operator_account, board_backend, verdict, first_test,"
    " started_at, ended_at";

// Deleting a run fires three steps: line_run_removing deletes its stages, line_stage_removed
// subtracts each of them while the run can still be looked up, and line_run_removed then finds no
// stages left and subtracts only the run. Nothing is subtracted twice. Stages are counted on
// insert and delete alone, so a stage is changed by removing its row and adding a new one.
std::vector<std::string> LocalTriggers() {
  auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  return {
      "CREATE TRIGGER line_run_added AFTER INSERT ON runs BEGIN\n" +
          Joined(RunPart(false, "NEW.", "1")) + "END",
      "CREATE TRIGGER line_run_changed AFTER UPDATE OF " + std::string(kCountedColumns) +
          " ON runs BEGIN\n" +
          Joined(both(RunPart(false, "OLD.", "-1"), RunPart(false, "NEW.", "1"))) + "END",
      // Its rows go first, while the run is there to say what they count in.
      std::string("CREATE TRIGGER line_run_removing BEFORE DELETE ON runs BEGIN\n") +
          "  DELETE FROM run_stages WHERE run_id = OLD.id;\nEND",
      "CREATE TRIGGER line_run_removed AFTER DELETE ON runs BEGIN\n" +
          Joined(RunPart(false, "OLD.", "-1")) + "END",
      "CREATE TRIGGER line_stage_added AFTER INSERT ON run_stages BEGIN\n" +
          Joined(StagePart("NEW.", "1")) + "END",
      "CREATE TRIGGER line_stage_removed AFTER DELETE ON run_stages BEGIN\n" +
          Joined(StagePart("OLD.", "-1")) + "END",
  };
}

std::string ServerFunction(const std::string& name, const std::string& body) {
  // The search path is fixed when the function is created, so the bare table names resolve the
  // same way whoever fires the trigger. The body sits between $$ marks and must not contain them.
  return "CREATE FUNCTION " + name +
         "() RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $$\nBEGIN\n" + body +
         "END\n$$";
}

std::vector<std::string> ServerTriggers() {
  // The functions come first because CREATE TRIGGER needs its function to exist. TG_OP selects the
  // part: an insert only adds, a delete only subtracts, an update does both. An AFTER trigger's
  // result is ignored, hence NULL, but the BEFORE DELETE function must return OLD, as NULL would
  // cancel the delete.
  return {
      ServerFunction("line_run_counted",
                     "IF TG_OP <> 'INSERT' THEN\n" + Joined(RunPart(true, "OLD.", "-1")) +
                         "END IF;\nIF TG_OP <> 'DELETE' THEN\n" +
                         Joined(RunPart(true, "NEW.", "1")) + "END IF;\nRETURN NULL;\n"),
      // Its rows go first, while the run is there to say what they count in.
      ServerFunction("line_run_removing",
                     "DELETE FROM run_stages WHERE run_id = OLD.id;\nRETURN OLD;\n"),
      ServerFunction("line_stage_counted",
                     "IF TG_OP = 'DELETE' THEN\n" + Joined(StagePart("OLD.", "-1")) + "ELSE\n" +
                         Joined(StagePart("NEW.", "1")) + "END IF;\nRETURN NULL;\n"),
      "CREATE TRIGGER line_run_counted AFTER INSERT OR DELETE OR UPDATE OF " +
          std::string(kCountedColumns) +
          " ON runs FOR EACH ROW EXECUTE FUNCTION line_run_counted()",
      std::string("CREATE TRIGGER line_run_removing BEFORE DELETE ON runs FOR EACH ROW") +
          " EXECUTE FUNCTION line_run_removing()",
      std::string("CREATE TRIGGER line_stage_counted AFTER INSERT OR DELETE ON run_stages") +
          " FOR EACH ROW EXECUTE FUNCTION line_stage_counted()",
  };
}
}  // namespace

std::string RunMsSql(bool server, const std::string& r) {
  // One side takes seconds times 1000, the other days times 86400000, so 2.5 s is 2500 in both.
  // Rounding comes before the cast because a Julian day held as a double is exact only to about
  // 0.04 ms, and SQLite's cast would cut 2499.98 to 2499.
  return server ? "CAST(ROUND(EXTRACT(EPOCH FROM CAST(" + r + "ended_at AS timestamptz) - CAST(" +
                      r + "started_at AS timestamptz)) * 1000) AS BIGINT)"
                : "CAST(ROUND((julianday(" + r + "ended_at) - julianday(" + r +
                      "started_at)) * 86400000.0) AS INTEGER)";
}

std::vector<std::string> LineSummarySchemaSql(bool server) {
  const std::string key =
      "day TEXT NOT NULL, part_number TEXT NOT NULL, station TEXT NOT NULL,"
      " operator_account TEXT NOT NULL, simulated INTEGER NOT NULL, ";
  // Left open so that each table can add its own key columns and close it. This primary key is
  // also the conflict target that the upserts rely on.
  const std::string primary = "PRIMARY KEY (" + std::string(kLineSummaryKey);
  std::vector<std::string> sql = {
      "CREATE TABLE line_runs (" + key +
          "runs INTEGER NOT NULL, first_tests INTEGER NOT NULL, first_passes INTEGER NOT NULL,"
          " first_fails INTEGER NOT NULL, " +
          primary + "))",
      "CREATE TABLE line_board_times (" + key +
          "board_ms INTEGER NOT NULL, runs INTEGER NOT NULL, " + primary + ", board_ms))",
      "CREATE TABLE line_row_times (" + key +
          "title TEXT NOT NULL, duration_ms INTEGER NOT NULL, times INTEGER NOT NULL, " + primary +
          ", title, duration_ms))",
  };
  // The triggers follow the tables they write to.
  for (auto& t : server ? ServerTriggers() : LocalTriggers()) sql.push_back(std::move(t));
  return sql;
}

std::vector<std::string> LineSummaryFillSql(bool server) {
  // The numbers are positions in the SELECT list: 1 to 5 are the key from KeyOf, and the 6 and 7
  // added below are the time, or the title and its duration. These inserts have no upsert, so a
  // key that is already in a table makes them fail.
  const std::string group = " GROUP BY 1, 2, 3, 4, 5";
  return {
      "INSERT INTO line_runs SELECT " + KeyOf("") +
          ", COUNT(*), SUM(first_test),"
          " SUM(CASE WHEN first_test = 1 AND verdict = 'passed' THEN 1 ELSE 0 END),"
          " SUM(CASE WHEN first_test = 1 AND verdict = 'failed' THEN 1 ELSE 0 END) FROM runs" +
          group,
      "INSERT INTO line_board_times SELECT " + KeyOf("") + ", " + RunMsSql(server) +
          ", COUNT(*) FROM runs WHERE verdict = 'passed'" + group + ", 6",
      "INSERT INTO line_row_times SELECT " + KeyOf("") +
          ", title, duration_ms, COUNT(*) FROM run_stages JOIN runs ON id = run_id"
          " WHERE verdict = 'passed'" +
          group + ", 6, 7",
  };
}
