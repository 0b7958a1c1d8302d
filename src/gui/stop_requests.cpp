#include "gui/stop_requests.h"

#include <QApplication>
#include <QMessageBox>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#endif

namespace {
#ifndef _WIN32
// A signal handler may do next to nothing: it writes one byte that the
// event loop reads.
int signalPipe[2] = {-1, -1};
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction previous[sizeof kStopSignals / sizeof kStopSignals[0]];

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  errno = saved;
}
#endif
}  // namespace

StopRequests::StopRequests(std::function<void()> closing) : closing_(std::move(closing)) {
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
    if (!closing_) return;
    const std::function<void()> closing = std::move(closing_);
    closing_ = nullptr;
    closing();
  });
#if QT_CONFIG(sessionmanager)
  // The desktop session ends (on Windows, before aboutToQuit).
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { bySystem_ = true; });
#endif
#ifndef _WIN32
  if (signalPipe[0] < 0 && pipe(signalPipe) == 0) {
    for (int fd : signalPipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  }
  if (signalPipe[0] < 0) return;
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    [[maybe_unused]] const ssize_t got = read(signalPipe[0], bytes, sizeof bytes);
    Stop();
  });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
    sigaction(kStopSignals[i], &action, &previous[i]);
#endif
}

StopRequests::~StopRequests() {
#ifndef _WIN32
  if (!notifier_) return;
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
    sigaction(kStopSignals[i], &previous[i], nullptr);
#endif
}

// Every event loop ends, a modal window's too (the Failed window refuses a
// close, which quit() would ask for); aboutToQuit then closes.
void StopRequests::Stop() {
  bySystem_ = true;
  QCoreApplication::exit(0);
}

void ShowNoticeAfterClose(const QString& caption, const QString& text) {
  // The windows are closed and the event loop has ended: a loop of its own
  // for the notice, which ends with it.
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok);
  box->setObjectName("ClosingNotice");
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, [] { QCoreApplication::exit(0); });
  box->show();
  QApplication::exec();
}
