// The "All variants" list of the records' windows (and the line views'
// stations and operators): filled anew from the
// variants that have records, keeping the operator's choice where it is
// still there.
#pragma once

#include <set>
#include <string>

class QComboBox;

void ShowVariants(QComboBox* box, const std::set<std::string>& partNumbers);

// The same for any list whose first entry, all, chooses every one.
void ShowChoices(QComboBox* box, const char* all, const std::set<std::string>& names);
