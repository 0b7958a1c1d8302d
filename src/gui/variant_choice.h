// The "All variants" list of the records' windows: filled anew from the
// variants that have records, keeping the operator's choice where it is
// still there.
#pragma once

#include <set>
#include <string>

class QComboBox;

void ShowVariants(QComboBox* box, const std::set<std::string>& partNumbers);
