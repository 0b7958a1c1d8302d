// Draws a laid-out label with a QPainter: texts in a fixed-pitch font, the
// barcodes as zint's vector output (rectangles), so a PDF or a printer
// gets them sharp at any resolution.
#pragma once

#include <string>

#include "labels/label_layout.h"

class QPainter;

// Paints the label over the painter's whole device. Empty on success, else
// why a code could not be made (zint's own words).
std::string PaintLabel(QPainter& painter, const LabelLayout& layout);
