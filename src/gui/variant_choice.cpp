/*
 * Refills a combo box from a sorted set, with the "all" entry held at index 0.
 */
#include "gui/variant_choice.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "gui/qt_text.h"

void ShowVariants(QComboBox* box, const std::set<std::string>& partNumbers) {
  ShowChoices(box, "All variants", partNumbers);
}

void ShowChoices(QComboBox* box, const char* all, const std::set<std::string>& names) {
  const QString chosen = box->currentText();
  // Refilling is not the operator's choice: no change signal for it.
  QSignalBlocker block(box);
  box->clear();
  box->addItem(all);
  for (const auto& name : names) box->addItem(ToQt(name));
  const int again = box->findText(chosen);
  // findText gives -1 when the old choice is gone; entry 0 is then chosen, and the blocked signals
  // leave the caller untold.
  box->setCurrentIndex(again > 0 ? again : 0);
}
