/*
 * Turns raw run data into what is stored and shown: the serial number a board is filed under, the
 * label a failure is counted under, UTC timestamps and new record ids. The two RunRecord methods
 * read the record's fields and change nothing. FormatUtc and UtcMsOfDay share one calendar scheme,
 * with years that start on 1 March inside 400-year eras of 146097 days, so a change to the
 * constants of one must be matched in the other.
 */
#include "records/run_record.h"

#include <cstdio>
#include <ctime>
#include <random>

std::optional<int32_t> RunRecord::SerialNo() const {
  // Only positive numbers count: a written 0 falls through to the number found, and a found -1
  // gives none.
  if (SerialWritten && *SerialWritten > 0) return SerialWritten;
  if (SerialFound && *SerialFound > 0) return SerialFound;
  return std::nullopt;
}

namespace {
std::string WithoutTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}
}  // namespace

std::string RunRecord::FailureLabel() const {
  if (Verdict != verdict::kFailed) return {};
  std::string reason = WithoutTrailingSpace(FailureReason);
  size_t start = reason.find_first_not_of(' ');
  // A reason of nothing but spaces and line breaks was trimmed to empty above, so it gets here as
  // npos and the report is used instead.
  if (start != std::string::npos) return reason.substr(start);
  // An empty reason is a failed self test: the report's lead-in is followed
  // by the breakdown's heading and its code line.
  const std::string lead = "Failure reason is: ";
  std::string report = FailureReport.compare(0, lead.size(), lead) == 0
                           ? FailureReport.substr(lead.size())
                           : FailureReport;
  std::string label;
  size_t pos = 0;
  // Takes the first two lines, blank ones included, so "Self test\r\n  code 5" becomes "Self test,
  // code 5".
  for (int line = 0; line < 2 && pos < report.size(); ++line) {
    size_t end = report.find("\r\n", pos);
    if (end == std::string::npos) end = report.size();
    std::string part = report.substr(pos, end - pos);
    size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) label += (label.empty() ? "" : ", ") + part.substr(first);
    pos = end + 2;
  }
  return label.empty() ? "no reason given" : label;
}

std::string FormatUtc(int64_t msSinceEpoch) {
  // Rounds down, not toward zero, so ms stays within 0 to 999 before 1970 too: -1 gives second -1
  // and ms 999, printed as 23:59:59.999 on 1969-12-31.
  const int64_t seconds = msSinceEpoch >= 0 ? msSinceEpoch / 1000 : (msSinceEpoch - 999) / 1000;
  const int ms = static_cast<int>(msSinceEpoch - seconds * 1000);
  // Days since 1970 to a civil date (proleptic Gregorian), so no time zone
  // or C library variant can shift it.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const int64_t secOfDay = seconds - days * 86400;
  // Counts from 1 March of year 0, which puts the leap day at the end of a year. Day 0 becomes
  // 719468: era 4, yoe 369, doy 306, mp 10, which is 1 January, and the year gets its 1 back to
  // make 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03dZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(secOfDay / 3600),
                static_cast<long long>(secOfDay / 60 % 60), static_cast<long long>(secOfDay % 60),
                ms);
  return text;
}

int64_t UtcMsOfDay(int year, int month, int day) {
  // The inverse of the day count in FormatUtc.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 1 January gives (153 * 10 + 2) / 5 = 306. The day is added without a range
  // check, so 32 January comes out as 1 February.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return (era * 146097 + doe - 719468) * 86400 * 1000;
}

std::string NewRecordId() {
  // Straight from the system's entropy source each time: no generator state
  // that a copied process (fork) or a second station could share.
  std::random_device device;
  auto draw64 = [&device] { return (static_cast<uint64_t>(device()) << 32) | device(); };
  uint64_t high = draw64(), low = draw64();
  // Fixes the version digit, the first of the third group, to 4; the next line sets the variant,
  // so the fourth group starts with 8, 9, a or b. The other 122 bits stay random.
  high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char text[40];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFFF),
                static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}
