// records_shot <output.png>: the Records window over a made-up week of a
// line: four variants, some boards failing their first test and passing
// their retest, the failures spread over the usual reasons.
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <filesystem>

#include "gui/records_form.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"

namespace {
// Reasons as the station words them; two begin alike, as on a real line.
const char* const kReasons[] = {"No hopper\r\n",
                                "Kelpa board fails to run\r\n",
                                "No Serial Meter\r\n",
                                "Kelpa board internal self test failure\r\n",
                                "USB link does not transfer reliably\r\n",
                                ""};

bool Fill(const std::string& path) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  if (!db || !MigrateRecords(*db, &error)) {
    std::fprintf(stderr, "records_shot: %s\n", error.c_str());
    return false;
  }
  RecordStore store(*db);
  int serial = 1000;
  for (int day = 7; day <= 14; ++day) {
    for (int n = 0; n < 40 + day; ++n) {
      RunRecord r;
      r.Id = NewRecordId();
      char when[40];
      std::snprintf(when, sizeof when, "2026-12-%02dT%02d:%02d:00.000Z", day, 7 + n / 6, n % 60);
      r.StartedAt = r.EndedAt = when;
      r.Station = n % 2 ? "line1-a" : "line1-b";
      r.ProgramVersion = "3.0";
      r.Sequence = kNewBoardSequenceName;
      r.PartNumber = n % 4 == 0 ? "DN-2012" : n % 3 == 0 ? "DN-2030" : "DN-2010";
      r.SerialWritten = ++serial;
      // A failing share that moves from day to day.
      const bool failed = (n * 7 + day * 3) % 11 == 0 || (n + day) % 13 == 0;
      r.Verdict = failed ? verdict::kFailed : verdict::kPassed;
      if (failed) {
        r.SerialWritten.reset();
        r.SerialFound = serial;
        r.FailureReason = kReasons[(n + day) % 6];
        r.FailureReport = "Failure reason is: " + r.FailureReason;
        if (r.FailureReason.empty())
          r.FailureReport += "Kelpa board internal self test failure\r\n  Code 80 returned\r\n";
      }
      if (!store.Save(r)) return false;
    }
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: records_shot <output.png>\n");
    return 2;
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "records_shot.sqlite3").string();
  std::filesystem::remove(path);
  if (!Fill(path)) return 1;
  TRecordsForm form(path);
  form.resize(1260, 600);
  form.show();
  app.processEvents();
  const bool saved = form.grab().save(argv[1]);
  std::filesystem::remove(path);
  return saved ? 0 : 1;
}
