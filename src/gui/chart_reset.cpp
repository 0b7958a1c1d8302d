#include "gui/chart_reset.h"

#include <QAbstractAxis>
#include <QChart>

void RemoveSeriesAndAxes(QChart* chart) {
  chart->removeAllSeries();
  // Removing an axis only hands it back to the caller, which deletes it.
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
}
