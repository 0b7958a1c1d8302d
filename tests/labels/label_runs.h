// Records of a passed and a failed run, as the labels tests print them.
#pragma once

#include <string>

#include "records/run_record.h"

inline RunRecord LabelRun(const std::string& verdict, const std::string& reportText = "") {
  RunRecord r;
  r.Id = "6f1c2a9e-4b7d-4e0a-9c3f-2d8e5b1a7c40";
  r.Station = "line1-a";
  r.StartedAt = "2027-01-05T08:10:00.000Z";
  r.EndedAt = "2027-01-05T08:12:34.567Z";
  r.PartNumber = "DN-2010-12V";
  r.SerialWritten = 4711;
  r.Verdict = verdict;
  r.FailureReason = reportText;
  r.FailureReport = reportText.empty() ? "" : "Failure reason is: " + reportText;
  r.OperatorAccount = "tester";
  return r;
}
