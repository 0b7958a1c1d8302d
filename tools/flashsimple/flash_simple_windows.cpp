/*
 * Plays through a flash download in Qt windows, with a timer in place of real programming. The
 * main window's button runs Program, which looks up the image, opens the progress window and
 * starts the timer; each tick runs Advance until the download is ready or has failed. ShowResult
 * then opens the closing message, straight from Advance on a failure or through Terminate on
 * success. The guarded pointers to the progress and result windows turn null once those are
 * deleted, which is how the methods learn that a window is gone.
 */
#include "flash_simple_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <thread>

#include "flashtool/flash_tool_texts.h"

namespace {
const char* const kStages[] = {
    "Connecting to H8/3664F", "Erasing",          "Programming 25%", "Programming 50%",
    "Programming 75%",        "Programming 100%", "Verifying"};
// Seven stages: the first shows at once, six ticks bring the others and the seventh tick ends the
// run, so about 2100 ms at the default 300 ms per stage.
constexpr int kStageCount = sizeof kStages / sizeof kStages[0];
constexpr int kMissingImageStages = 3;

// The main window: closing it ends the tool, whatever else is open.
class MainWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    QCoreApplication::quit();
  }
};

// These windows have no parent and delete themselves on close. The main window is not made here,
// because its unique_ptr owns it and would delete it a second time.
QWidget* NewWindow(const QString& title) {
  auto* w = new QWidget(nullptr, Qt::Window);
  w->setAttribute(Qt::WA_DeleteOnClose);  // gone from the desktop once closed
  w->setWindowTitle(title);
  new QVBoxLayout(w);
  return w;
}

QPushButton* AddButton(QWidget* window, const QString& text) {
  auto* b = new QPushButton(text, window);
  window->layout()->addWidget(b);
  return b;
}

QLabel* AddLabel(QWidget* window, const QString& text) {
  auto* l = new QLabel(text, window);
  window->layout()->addWidget(l);
  return l;
}
}  // namespace

FlashSimpleWindows::FlashSimpleWindows(SimOptions options, FlashToolPaths paths)
    : options_(std::move(options)), paths_(std::move(paths)) {
  stages_.setInterval(options_.stepMs);
  QObject::connect(&stages_, &QTimer::timeout, [this] { Advance(); });
}

// A progress or result window still open at the end has no other owner; for one already gone the
// pointer is null and the delete does nothing.
FlashSimpleWindows::~FlashSimpleWindows() {
  delete progress_.data();
  delete result_.data();
}

void FlashSimpleWindows::Show() {
  main_ = std::make_unique<MainWindow>();
  main_->setWindowTitle(QString("FLASHSimple ") + kVersion);
  new QVBoxLayout(main_.get());
  AddLabel(main_.get(), "Target: H8/3664F");
  AddLabel(main_.get(), "Settings: " + QString::fromStdString(paths_.IniPath));
  QObject::connect(AddButton(main_.get(), "FLASH program"), &QPushButton::clicked,
                   [this] { Program(); });
  main_->show();
  SimLog(options_, "main window");
  MaybeStopResponding("main");
}

// Two lookups: the tool's ini file names the settings file used last, or the default one applies,
// and that file names the image. Empty if it names none.
std::string FlashSimpleWindows::ImageFromSettings(std::string* settingsPath) {
  using namespace flash_texts;
  *settingsPath =
      ini_.ReadString(paths_.IniPath, kRecentSection, kRecentKey, paths_.DefaultSettingsPath);
  return ini_.ReadString(*settingsPath, kSettingsSection, kImageKey, "");
}

void FlashSimpleWindows::Program() {
  // Pressed again while a download runs or its result shows: nothing new.
  if (progress_ || result_) return;
  std::string settings;
  const std::string image = ImageFromSettings(&settings);
  image_ = QString::fromStdString(image);
  imageMissing_ = image.empty() || !QFileInfo(image_).isFile();
  SimLog(options_, "settings " + settings);
  SimLog(options_, "image " + image + (imageMissing_ ? " missing" : ""));
  stage_ = 0;
  ready_ = false;
  progress_ = NewWindow("FLASH Progress");
  status_ = AddLabel(progress_, imageMissing_ ? "Opening " + image_ : kStages[0]);
  QObject::connect(AddButton(progress_, "Terminate"), &QPushButton::clicked,
                   [this] { Terminate(); });
  progress_->show();
  stages_.start();
  MaybeStopResponding("progress");
}

void FlashSimpleWindows::Advance() {
  // The progress window was closed by hand in mid-run, and its status label went with it.
  if (!progress_) {
    stages_.stop();
    return;
  }
  if (imageMissing_) {
    // Up for a few stages, as the open fails, so a watcher sees it.
    if (++stage_ < kMissingImageStages) return;
    stages_.stop();
    progress_->close();
    ShowResult(true, "Cannot open the FLASH file " + image_);
    return;
  }
  if (++stage_ < kStageCount) {
    status_->setText(kStages[stage_]);
    return;
  }
  stages_.stop();
  if (options_.errors) {
    progress_->close();
    ShowResult(true, "Verify error at H'0400\nThe download has failed");
    return;
  }
  ready_ = true;
  status_->setText("Ready - press Terminate");
}

void FlashSimpleWindows::Terminate() {
  if (!ready_ || !progress_) return;  // still programming
  // close() leaves the deletion to the event loop, so progress_ can still be set here; the cleared
  // flag is what turns away a second click.
  ready_ = false;
  progress_->close();
  ShowResult(false, "Download completed: " + image_);
}

void FlashSimpleWindows::ShowResult(bool errors, const QString& text) {
  result_ = NewWindow(errors ? "Operation messages" : "FLASHSimple");
  AddLabel(result_, text);
  QWidget* window = result_;
  QObject::connect(AddButton(result_, errors ? "Close" : "OK"), &QPushButton::clicked,
                   [window] { window->close(); });
  result_->show();
  SimLog(options_, errors ? "result errors" : "result ok");
  MaybeStopResponding("result");
}

void FlashSimpleWindows::MaybeStopResponding(const char* window) {
  if (options_.hangAt != window) return;
  const int ms = options_.hangMs;
  // The closure holds its own copy of the options, so it does not depend on this object when it
  // fires.
  const SimOptions options = options_;
  // Once the window has been up a while: the event loop then stops
  // answering anything.
  QTimer::singleShot(500, [options, ms] {
    SimLog(options, "not responding");
    if (ms == 0) {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    SimLog(options, "responding");
  });
}
