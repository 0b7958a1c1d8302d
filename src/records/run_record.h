// One board run as the station keeps it: who tested what, when, how each
// stage went, the verdict and the run's diagnostic log. A record is saved
// when the run ends and saved again (with a higher revision) if the
// operator fails the board on the last row after it passed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StageTime {
  std::string Title;  // as the row showed it
  int64_t DurationMs = 0;
};

struct RunRecord {
  std::string Id;  // unique over every station of a line
  int32_t Revision = 1;
  std::string Station;
  std::string ProgramVersion;
  std::string StartedAt;  // UTC, "YYYY-MM-DDTHH:MM:SS.mmmZ"
  std::string EndedAt;
  std::string Sequence;  // kNewBoardSequenceName or kRetestSequenceName
  std::string PartNumber;
  std::string HardwareType;
  std::string ChipSerial;
  std::optional<int32_t> SerialFound;    // as the board reported it before numbering (-1: none)
  std::optional<int32_t> SerialWritten;  // the number written into the board in this run
  std::string SoftwareVersion;           // "a.b.c.d", empty when not reported
  int32_t ApplicationId = 0;
  int32_t SelfTest = 0;
  int32_t FramesSent = 0;
  int32_t FramesEchoed = 0;
  int32_t FramesInError = 0;
  std::vector<StageTime> Stages;
  std::string Verdict;  // kPassed, kFailed or kAbandoned
  // The reason the board was failed with, exactly; for a failed self test
  // the report's heading and code (the engine tells them).
  std::string FailureReason;
  std::string FailureReport;  // the whole report the operator saw
  std::vector<std::string> Log;
  // Who ran it and with what: the OS account at the station, the badge or
  // name the operator signed in with (on a line that asks), the product configuration
  // file as read (its name and the SHA-256 of its bytes), and whether the
  // board was real (kHardware) or the station's simulation (kSimulated).
  std::string OperatorAccount;
  std::string OperatorBadge;
  std::string ConfigFile;
  std::string ConfigDigest;  // lower-case hex
  std::string BoardBackend;
  // The part number selected when the run ended, when the variant was
  // changed during the run (PartNumber is the one it started with).
  std::string PartNumberEnd;
  // The board's self-test code when the run failed on its self test.
  std::optional<int32_t> SelfTestCode;

  // The board's serial number for its history: the number written in this
  // run, else the number it came with; none for a board without one.
  std::optional<int32_t> SerialNo() const;
  // What a failure is counted under: the reason without its line break.
  // A record of an earlier version has an empty reason for a failed self
  // test; it is counted under the report's first lines.
  std::string FailureLabel() const;
};

namespace verdict {
constexpr const char* kPassed = "passed";
constexpr const char* kFailed = "failed";
constexpr const char* kAbandoned = "abandoned";
}  // namespace verdict

namespace board_backend {
constexpr const char* kHardware = "hardware";
constexpr const char* kSimulated = "simulated";
}  // namespace board_backend

constexpr const char* kNewBoardSequenceName = "new board";
constexpr const char* kRetestSequenceName = "retest";

// "YYYY-MM-DDTHH:MM:SS.mmmZ" for milliseconds since 1970 (UTC).
std::string FormatUtc(int64_t msSinceEpoch);
// Milliseconds since 1970 at midnight UTC of a calendar day.
int64_t UtcMsOfDay(int year, int month, int day);
// A random version-4 UUID in its usual text form.
std::string NewRecordId();
