// Records made up for the store and view tests: a run of a board with the
// fields that decide the views, the rest filled in plausibly.
#pragma once

#include <string>

#include "records/run_record.h"

inline RunRecord SampleRun(const std::string& id, const std::string& startedAt,
                           const std::string& verdict, std::optional<int32_t> serial,
                           const std::string& part = "DN-2010", const std::string& reason = "") {
  RunRecord r;
  r.Id = id;
  r.Station = "line1-a";
  r.ProgramVersion = "3.0";
  r.StartedAt = startedAt;
  r.EndedAt = startedAt.substr(0, 11) + "23:59:00.000Z";
  r.Sequence = kRetestSequenceName;
  r.PartNumber = part;
  r.HardwareType = "USB Power";
  r.ChipSerial = "DK0042";
  r.SerialFound = serial;
  r.SoftwareVersion = "3.1.0.12";
  r.ApplicationId = 1;
  r.SelfTest = 1;
  r.FramesSent = r.FramesEchoed = 20500;
  r.Stages = {{"Program the USB Interface", 300}, {"Finishing up", 100}};
  r.Verdict = verdict;
  r.FailureReason = reason;
  r.FailureReport = reason.empty() ? "" : "Failure reason is: " + reason;
  r.Log = {"Device opened", "", "USB Checked to 20000"};
  return r;
}

// A run of a board at one of the line's stations, for the server's tests.
inline RunRecord StationRun(const std::string& id, const std::string& station, int32_t serial,
                            const std::string& verdict = verdict::kPassed, int32_t revision = 1) {
  RunRecord r = SampleRun(id, "2026-12-14T08:00:00.000Z", verdict, serial);
  r.Station = station;
  r.Revision = revision;
  if (verdict == verdict::kFailed) r.FailureReason = "Board failure detected by operator\r\n";
  return r;
}

// The same run with who ran it and with what filled in, as a station of
// this version records it.
inline RunRecord WithWhoAndWhat(RunRecord r) {
  r.OperatorAccount = "dora";
  r.OperatorBadge = "B-17";
  r.ConfigFile = "Dornick.csv";
  r.ConfigDigest = "ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12";
  r.BoardBackend = board_backend::kSimulated;
  r.PartNumberEnd = "DN-2020";
  r.SelfTestCode = 0x12;
  return r;
}

// The fields above as "name=value" lines, to compare whole records' worth.
inline std::string WhoAndWhatText(const RunRecord& r) {
  return "operator_account=" + r.OperatorAccount + "\noperator_badge=" + r.OperatorBadge +
         "\nconfig_file=" + r.ConfigFile + "\nconfig_digest=" + r.ConfigDigest +
         "\nboard_backend=" + r.BoardBackend + "\npart_number_end=" + r.PartNumberEnd +
         "\nself_test_code=" + (r.SelfTestCode ? std::to_string(*r.SelfTestCode) : "none");
}
