#include "gui/diag_form.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "diag/diag_log.h"
#include "gui/qt_text.h"
#include "gui/screen_fit.h"
#include "gui/widget_place.h"
#include "sequence/tick_driver.h"

namespace {
// The least of the log window worth keeping below the station window.
constexpr int kLeastHeight = 200;
}  // namespace

TDiagForm::TDiagForm(DiagLog& log, int positionalParameters) : log_(log) {
  setObjectName("DiagForm");
  setWindowTitle("Diag Form");
  // The station window alone decides when the program ends: this one goes
  // with it.
  setAttribute(Qt::WA_QuitOnClose, false);
  setGeometry(903, 497, 567, 703);
  setFont(PixelFont("MS Sans Serif", kDesignFontPixels));

  Output = new QPlainTextEdit(this);
  Output->setObjectName("Output");
  Output->setReadOnly(true);
  Output->setLineWrapMode(QPlainTextEdit::NoWrap);
  Output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Output);

  // Lines may come many per tick; the box is redrawn once per tick. The
  // timer runs only when lines have come, so an idle station sleeps; the
  // log keeps itself trimmed as lines come.
  log_.OnChanged = [this] {
    changed_ = true;
    if (!TheTimer->isActive()) TheTimer->start();
  };

  TheTimer = new QTimer(this);
  TheTimer->setObjectName("TheTimer");
  TheTimer->setInterval(TickDriver::kLogTrimPeriodMs);
  TheTimer->setSingleShot(true);
  connect(TheTimer, &QTimer::timeout, this, [this] { TheTimerTimer(); });
  TheTimer->start();  // the first showing of the log

  FormCreate(positionalParameters);
}

TDiagForm::~TDiagForm() { log_.OnChanged = nullptr; }

void TDiagForm::FormCreate(int positionalParameters) {
  if (positionalParameters <= 1) return;
  // The designed place suits a large screen; on a smaller one the window
  // would open partly out of reach, or under the station window.
  if (const QScreen* s = screen()) {
    setGeometry(FitBelowOnScreen(geometry(), s->availableGeometry(), kLeastHeight));
  }
  KeepOnScreen(this);
  show();
}

void TDiagForm::TheTimerTimer() {
  log_.TheTimerTimer();
  if (!changed_) return;
  changed_ = false;
  Output->setPlainText(ToQt(log_.Text()));
  Output->verticalScrollBar()->setValue(Output->verticalScrollBar()->maximum());
}
