#include "gui/records_status_line.h"

#include <QTimer>

#include "gui/qt_text.h"
#include "gui/widget_place.h"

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
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &RecordsStatusLine::Update);
  timer->start(1000);
}

void RecordsStatusLine::Update() {
  const QString text = QString::fromStdString(status_());
  setText(text);
  setToolTip(text);
  setVisible(!text.isEmpty());
}
