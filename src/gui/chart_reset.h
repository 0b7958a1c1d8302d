// A chart made ready to be drawn again: its series and axes deleted.
#pragma once

class QChart;

void RemoveSeriesAndAxes(QChart* chart);
