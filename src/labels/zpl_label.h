// A laid-out label as ZPL for a network label printer: texts in UTF-8
// (^CI28) with every character ZPL would read as a command written as a
// hex escape (^FH), barcodes as the printer's own commands (^BC Code 128,
// ^BX DataMatrix, ^BQ QR), so that the printer draws them at its full resolution.
#pragma once

#include <string>
#include <string_view>

#include "labels/label_layout.h"

std::string ZplFromLayout(const LabelLayout& layout);

// A field's data for ^FH with its default indicator '_': '^', '~', '_' and
// control bytes become "_XX"; everything else (UTF-8 included) stays.
std::string ZplFieldData(std::string_view text);
