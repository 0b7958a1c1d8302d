// The line's settings file and a reject tag's reason, both from outside
// (the input holds the file's content and the reason, separated by a zero
// byte). A file is either read or refused with its line and reason; with
// the settings read, the reason's tag lies on the label and its ZPL is one
// label whose fields hold no character ZPL reads as a command.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "labels/label_job.h"
#include "labels/line_settings.h"
#include "labels/zpl_label.h"
#include "records/run_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string file = input.substr(0, zero);
  const std::string reason = zero == std::string::npos ? "No hopper" : input.substr(zero + 1);

  const LineSettingsRead read = ParseLineSettings(file);
  FUZZ_REQUIRE(read.Settings.has_value() == read.Error.empty());
  FUZZ_REQUIRE(read.Error.empty() || read.Error.rfind("Line.cfg", 0) == 0);
  if (!read.Settings) return 0;

  RunRecord record;
  record.Id = "6f1c2a9e-4b7d-4e0a-9c3f-2d8e5b1a7c40";
  record.Verdict = verdict::kFailed;
  record.EndedAt = "2027-01-05T08:12:34.567Z";
  record.PartNumber = reason.substr(0, 40);
  record.FailureReport = reason;
  record.SerialWritten = 4711;
  const auto job = LabelJobFor(record, *read.Settings);
  FUZZ_REQUIRE(job.has_value());
  for (const LabelText& text : job->Layout.Texts) {
    FUZZ_REQUIRE(text.X >= 0 && text.Y >= 0);
    FUZZ_REQUIRE(text.Y + text.HeightDots <= job->Layout.HeightDots);
  }
  const std::string zpl = ZplFromLayout(job->Layout);
  FUZZ_REQUIRE(zpl.find('~') == std::string::npos);
  FUZZ_REQUIRE(zpl.find("^XA") == 0 && zpl.find("^XA", 1) == std::string::npos);
  for (size_t at = zpl.find("^FD"); at != std::string::npos; at = zpl.find("^FD", at + 3)) {
    const size_t end = zpl.find("^FS", at + 3);
    FUZZ_REQUIRE(end != std::string::npos);
    FUZZ_REQUIRE(zpl.find('^', at + 3) == end);
  }
  return 0;
}
