#include "gui/variant_choice.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "gui/qt_text.h"

void ShowVariants(QComboBox* box, const std::set<std::string>& partNumbers) {
  const QString chosen = box->currentText();
  // Refilling is not the operator's choice: no change signal for it.
  QSignalBlocker block(box);
  box->clear();
  box->addItem("All variants");
  for (const auto& p : partNumbers) box->addItem(ToQt(p));
  const int again = box->findText(chosen);
  box->setCurrentIndex(again > 0 ? again : 0);
}
