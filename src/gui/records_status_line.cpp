#include "gui/records_status_line.h"

#include <QMetaObject>
#include <QTimer>

#include "gui/qt_text.h"
#include "gui/widget_place.h"

namespace {
constexpr int kRecheckMs = 1000;
}

RecordsStatusLine::RecordsStatusLine(QWidget* mainForm, std::function<std::string()> status)
    : QLabel(mainForm), status_(std::move(status)) {
  setObjectName("RecordsStatus");
  // Under the variant's details (their foot is at 155) and above the
  // Comment's row, in the right-hand column: the notices cover the main
  // window from the Next button's row down (the Failed window from 252
  // below the caption's top, the Passed notice from the compact window's
  // foot), never up here.
  setGeometry(kLeft, kTop, kWidth, kHeight);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont small = font();
  small.setPixelSize(kDesignFontPixels - 1);
  setFont(small);
  setStyleSheet("color: #a00000;");
  hide();
  recheck_ = new QTimer(this);
  recheck_->setObjectName("RecordsRecheck");
  recheck_->setInterval(kRecheckMs);
  connect(recheck_, &QTimer::timeout, this, &RecordsStatusLine::Update);
  Update();
}

void RecordsStatusLine::Update() {
  const QString text = QString::fromStdString(status_());
  setText(text);
  setToolTip(text);
  setVisible(!text.isEmpty());
  if (text.isEmpty()) {
    recheck_->stop();
  } else if (!recheck_->isActive()) {
    recheck_->start();
  }
}

void RecordsStatusLine::Changed() {
  QMetaObject::invokeMethod(this, &RecordsStatusLine::Update, Qt::QueuedConnection);
}
