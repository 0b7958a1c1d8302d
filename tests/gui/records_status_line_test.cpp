// The records' status line reads its status when told and, while it tells
// of a problem, once a second until the problem is gone; with nothing
// wrong it has no timer running, so an idle station is not woken for it.
#include "gui/records_status_line.h"

#include <QTimer>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class RecordsStatusLineTest : public QObject {
  Q_OBJECT

 private slots:
  void readsWhenToldAndAgainOnlyWhileSomethingIsWrong() {
    std::mutex mutex;
    std::string status;
    std::atomic<int> reads{0};
    QWidget main;
    RecordsStatusLine line(&main, [&] {
      ++reads;
      std::lock_guard<std::mutex> lock(mutex);
      return status;
    });
    auto* recheck = line.findChild<QTimer*>("RecordsRecheck");
    QVERIFY(recheck);
    QCOMPARE(reads.load(), 1);
    QVERIFY(line.isHidden());
    QVERIFY(!recheck->isActive());

    // Told from another thread, as the forwarder tells it.
    {
      std::lock_guard<std::mutex> lock(mutex);
      status = "Records: 1 not saved yet \u2014 the disk is full";
    }
    std::thread teller([&line] { line.Changed(); });
    teller.join();
    QTRY_VERIFY(!line.isHidden());
    QCOMPARE(line.text(), QString::fromUtf8("Records: 1 not saved yet \u2014 the disk is full"));
    QVERIFY(recheck->isActive());

    // The queue saves the record: the next look finds all well and stops.
    {
      std::lock_guard<std::mutex> lock(mutex);
      status.clear();
    }
    QTRY_VERIFY_WITH_TIMEOUT(line.isHidden(), 3000);
    QVERIFY(!recheck->isActive());
  }
};

QTEST_MAIN(RecordsStatusLineTest)
#include "records_status_line_test.moc"
