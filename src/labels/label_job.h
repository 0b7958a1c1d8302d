// One label to print: what it says, laid out at the size the line's
// settings give its kind, and a file name for it.
#pragma once

#include <optional>
#include <string>

#include "labels/label_content.h"
#include "labels/label_layout.h"
#include "labels/line_settings.h"

struct LabelJob {
  LabelContent Content;
  LabelLayout Layout;
  // "20270105-081234-reject-004711-6f1c2a9e": letters, digits and '-' only,
  // whatever the record holds, so it is safe as a file name.
  std::string FileStem;
};

// None for a run that gets no label (LabelFor).
std::optional<LabelJob> LabelJobFor(const RunRecord& record, const LineSettings& settings);

// "serial label" or "reject tag".
const char* LabelKindName(LabelKind kind);
