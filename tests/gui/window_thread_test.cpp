// A callback made for a window runs on the window's thread whichever thread
// calls it, with the arguments as they were at the call; what is still
// queued when the window goes is dropped.
#include "gui/window_thread.h"

#include <QtTest>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class WindowThreadTest : public QObject {
  Q_OBJECT

 private slots:
  void callsFromAnotherThreadRunOnTheWindowsThreadInOrder() {
    QObject window;
    std::vector<std::string> heard;
    std::vector<bool> onWindowThread;
    const auto told = OnWindowThread<const std::string&>(&window, [&](const std::string& text) {
      heard.push_back(text);
      onWindowThread.push_back(QThread::currentThread() == window.thread());
    });
    std::thread saver([&told] {
      std::string text = "first";
      told(text);
      text = "second";  // the call took a copy
      told(text);
    });
    saver.join();
    QVERIFY(heard.empty());  // not run on the calling thread
    QTRY_COMPARE(heard.size(), size_t{2});
    QCOMPARE(heard, (std::vector<std::string>{"first", "second"}));
    QCOMPARE(onWindowThread, (std::vector<bool>{true, true}));
  }

  void callsQueuedWhenTheWindowGoesAreDropped() {
    int runs = 0;
    auto window = std::make_unique<QObject>();
    const auto told = OnWindowThread<int>(window.get(), [&runs](int) { ++runs; });
    std::thread saver([&told] { told(1); });
    saver.join();
    window.reset();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);
  }
};

QTEST_MAIN(WindowThreadTest)
#include "window_thread_test.moc"
