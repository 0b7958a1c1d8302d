// records_shot <output.png> [yield|pchart|stations|rows]: the Records
// window, or one of its line views, over a made-up week of a line: three
// variants on two stations, some boards failing their first test and
// passing their retest, the failures spread over the usual reasons.
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "gui/line_views_form.h"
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
      r.StartedAt = when;
      // A board takes about a minute, line1-b a little longer, some much longer.
      const int seconds = 52 + (n * 7) % 11 + (n % 2 ? 0 : 6) + (n % 17 == 0 ? 40 : 0);
      char ended[40];
      std::snprintf(ended, sizeof ended, "2026-12-%02dT%02d:%02d:%02d.000Z", day, 7 + n / 6,
                    (n % 60 + seconds / 60) % 60, seconds % 60);
      r.EndedAt = ended;
      r.Stages = {{"Program the USB Interface", 9000 + (n * 131) % 2500},
                  {"Start & test the board", 4000 + (n * 37) % 900},
                  {"Check the link", 12000 + (n * 71) % 3000 + (day == 12 ? 6000 : 0)},
                  {"Check the board", 6000 + (n * 53) % 1200},
                  {"Manual switch check", 8000 + (n * 97) % 7000},
                  {"Set Serial Numner", 2500 + (n * 13) % 400},
                  {"Finishing up", 1500 + (n * 29) % 300}};
      r.Station = n % 2 ? "line1-a" : "line1-b";
      r.ProgramVersion = "3.0";
      r.Sequence = kNewBoardSequenceName;
      r.PartNumber = n % 4 == 0 ? "DN-2012" : n % 3 == 0 ? "DN-2030" : "DN-2010";
      r.SerialWritten = ++serial;
      // A failing share that moves from day to day.
      // and one bad morning on the 12th.
      const bool failed =
          (n * 7 + day * 3) % 11 == 0 || (n + day) % 13 == 0 || (day == 12 && n < 40 && n % 2 == 1);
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
      // Most failed boards pass their retest later that day.
      if (failed && n % 4 != 1) {
        r.Id = NewRecordId();
        r.StartedAt.replace(11, 2, "18");  // after every first test of the day
        r.EndedAt.replace(11, 2, "18");
        r.Verdict = verdict::kPassed;
        r.FailureReason.clear();
        r.FailureReport.clear();
        r.SerialWritten = serial;
        if (!store.Save(r)) return false;
      }
    }
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* const kViews[] = {"yield", "pchart", "stations", "rows"};
  int view = -1;
  for (int i = 0; argc == 3 && i < 4; ++i)
    if (std::strcmp(argv[2], kViews[i]) == 0) view = i;
  if (argc != 2 && view < 0) {
    std::fprintf(stderr, "usage: records_shot <output.png> [yield|pchart|stations|rows]\n");
    return 2;
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "records_shot.sqlite3").string();
  std::filesystem::remove(path);
  if (!Fill(path)) return 1;
  bool saved = false;
  if (view < 0) {
    TRecordsForm form(path);
    form.resize(1260, 600);
    form.show();
    app.processEvents();
    saved = form.grab().save(argv[1]);
  } else {
    TLineViewsForm form(path, "");
    form.findChild<QTabWidget*>("Views")->setCurrentIndex(view);
    form.show();
    // The views are read off the window's thread: wait for them.
    while (!form.Ready()) QThread::msleep(20);
    form.TakeResult();
    app.processEvents();
    saved = form.grab().save(argv[1]);
  }
  std::filesystem::remove(path);
  return saved ? 0 : 1;
}
