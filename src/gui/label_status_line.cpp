/*
 * Builds the status label and its Reprint button on the main window, and updates both together.
 * Show touches the widgets directly, so it belongs on the window's thread; ShowLater queues the
 * same update to that thread.
 */
#include "gui/label_status_line.h"

#include <QMetaObject>

#include "gui/qt_text.h"
#include "gui/widget_place.h"

LabelStatusLine::LabelStatusLine(QWidget* mainForm) {
  LabelStatus = new QLabel(mainForm);
  LabelStatus->setObjectName("LabelStatus");
  LabelStatus->setGeometry(kLeft, kTop, kTextWidth, kHeight);
  QFont small = LabelStatus->font();
  small.setPixelSize(kDesignFontPixels - 1);
  LabelStatus->setFont(small);
  LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LabelStatus->show();
  ReprintButton = new QPushButton("Reprint", mainForm);
  ReprintButton->setObjectName("ReprintButton");
  ReprintButton->setAutoDefault(false);
  ReprintButton->setFocusPolicy(Qt::NoFocus);  // never takes the operator's Enter
  ReprintButton->setFont(small);
  // Four pixels right of the label: x is 11 + 300 + 4 = 315. One pixel more above and below makes
  // it 16 high.
  ReprintButton->setGeometry(kLeft + kTextWidth + 4, kTop - 1, 64, kHeight + 2);
  ReprintButton->hide();
  QObject::connect(ReprintButton, &QPushButton::clicked, ReprintButton, [this] {
    if (reprint_) reprint_();
  });
}

void LabelStatusLine::Show(const std::string& text, bool problem, bool reprint) {
  const QString shown = ToQt(text);
  LabelStatus->setText(shown);
  LabelStatus->setToolTip(shown);
  LabelStatus->setStyleSheet(problem ? "color: #a00000;" : "");
  ReprintButton->setVisible(reprint);
}

void LabelStatusLine::ShowLater(const std::string& text, bool problem, bool reprint) {
  // The label is the context object: its thread runs the lambda, and a call still queued when the
  // label is destroyed is dropped.
  QMetaObject::invokeMethod(
      LabelStatus, [this, text, problem, reprint] { Show(text, problem, reprint); },
      Qt::QueuedConnection);
}
