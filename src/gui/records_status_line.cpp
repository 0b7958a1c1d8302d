#include "gui/records_status_line.h"

#include <QTimer>

#include "gui/qt_text.h"
#include "gui/widget_place.h"

RecordsStatusLine::RecordsStatusLine(QWidget* mainForm, std::function<std::string()> status)
    : QLabel(mainForm), status_(std::move(status)) {
  setObjectName("RecordsStatus");
  // Between the run buttons' foot (269) and the compact window's (282),
  // left of the board picture (423).
  setGeometry(12, 270, 405, 12);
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
